#include "base/stderr_line.hpp"
#include "chat_body.hpp"
#include "generate_request.hpp"
#include "http_replies.hpp"
#include "routes.hpp"
#include "upstream_stream.hpp"

namespace orvik::devservice {
namespace {

constexpr std::chrono::milliseconds kPoll{250};

void stream_from_upstream(ServiceContext& ctx, const GenerateRequest& request, httplib::Response& res) {
    const UpstreamConfig& upstream = *ctx.upstream;
    auto model = upstream_model(upstream, request.model);
    if (!model) return reply_error(res, 503, model.error(), "UPSTREAM");

    std::string body = chat_completions_body(request, *model).dump(-1, ' ', false, Json::error_handler_t::replace);
    std::shared_ptr<UpstreamStream> stream = UpstreamStream::start(upstream, std::move(body));

    // The head waits for the first text, so a model that fails at once still gets a JSON error.
    UpstreamStream::Piece first{UpstreamStream::Outcome::Waiting, {}, {}};
    while (first.outcome == UpstreamStream::Outcome::Waiting) {
        if (ctx.stopping) return reply_error(res, 503, "The development service is stopping.", "UPSTREAM");
        first = stream->next(kPoll);
    }
    if (first.outcome != UpstreamStream::Outcome::Text)
        return reply_error(res, 502, first.message, "UPSTREAM");

    res.status = 200;
    auto pending = std::make_shared<std::string>(std::move(first.text));
    res.set_chunked_content_provider(
        "text/plain; charset=utf-8", [&ctx, stream, pending](size_t, httplib::DataSink& sink) {
            if (!pending->empty()) {
                if (!sink.write(pending->data(), pending->size())) return false;
                pending->clear();
            }
            for (;;) {
                auto piece = stream->next(kPoll);
                switch (piece.outcome) {
                    case UpstreamStream::Outcome::Text:
                        if (!sink.write(piece.text.data(), piece.text.size())) return false;
                        break;
                    case UpstreamStream::Outcome::Ended:
                        sink.done();
                        return true;
                    case UpstreamStream::Outcome::Failed:
                    case UpstreamStream::Outcome::Broken:
                        // The client sees a broken stream, as it would from the real service.
                        stderr_line("Upstream answer broke off: ", piece.message);
                        return false;
                    case UpstreamStream::Outcome::Waiting:
                        if (ctx.stopping) return false;
                        break;
                }
            }
        });
}

}  // namespace

void add_generate_route(httplib::Server& server, ServiceContext& ctx) {
    server.Post("/api/generate", service_route(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
        if (!signed_in_account(ctx, req)) return reply_error(res, 401, "Not signed in.", "UNAUTHORIZED");
        Json body = Json::parse(req.body, nullptr, false);
        if (body.is_discarded()) return reply_error(res, 400, "Invalid request: the body is not JSON.", "INVALID_REQUEST");
        auto request = parse_generate_request(body);
        if (!request) return reply_error(res, 400, "Invalid request: " + request.error() + ".", "INVALID_REQUEST");
        if (!ctx.upstream) return reply_error(res, 503, not_configured_message(), "UPSTREAM_NOT_CONFIGURED");
        stream_from_upstream(ctx, *request, res);
    }));
}

}  // namespace orvik::devservice
