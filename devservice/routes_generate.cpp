/*
 * Serves /api/generate by sending a checked generation request to the configured language model
 * and streaming its text back as chunked plain text. The route checks sign-in, the JSON body and
 * the request shape. stream_from_upstream then takes a generation slot, starts an UpstreamStream
 * and polls it until the first text arrives, so every early failure can still be a JSON error with
 * its own status. After that the chunked content provider keeps the stream, the slot and the
 * client socket through its captures and writes each further piece as it comes.
 */
#include "base/stderr_line.hpp"
#include "chat_body.hpp"
#include "connection_socket.hpp"
#include "generate_request.hpp"
#include "http_replies.hpp"
#include "routes.hpp"
#include "upstream_stream.hpp"

namespace orvik::devservice {
namespace {

// Each wait on the upstream stream lasts at most this long, so shutdown, a departed client and the
// first-token deadline are checked about four times a second.
constexpr std::chrono::milliseconds kPoll{250};

void stream_from_upstream(ServiceContext& ctx, const GenerateRequest& request, const httplib::Request& req,
                          httplib::Response& res) {
    const UpstreamConfig& upstream = *ctx.upstream;
    auto model = upstream_model(upstream, request.model);
    if (!model) return reply_error(res, 503, model.error(), "UPSTREAM");
    // The slot is later captured by the content provider, so it stays held for as long as that
    // provider lives.
    GenerationSlots::Slot slot = ctx.generations->try_take();
    if (!slot)
        return reply_error(res, 503,
                           "The development service is already streaming " +
                               std::to_string(ctx.generations->capacity()) +
                               " answers (its --max-generations); try again when one has finished.",
                           "BUSY");
    // A client that leaves while the model is silent frees its worker and its slot at once.
    int client = find_connection_socket({req.local_addr, req.local_port, req.remote_addr, req.remote_port});
    const auto first_token_deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(ctx.options.first_token_seconds);

    // Dumping with error_handler_t::replace replaces invalid UTF-8 from the request instead of
    // throwing.
    std::string body = chat_completions_body(request, *model).dump(-1, ' ', false, Json::error_handler_t::replace);
    std::shared_ptr<UpstreamStream> stream = UpstreamStream::start(upstream, std::move(body));

    // The head waits for the first text, so a model that fails at once still gets a JSON error.
    UpstreamStream::Piece first{UpstreamStream::Outcome::Waiting, {}, {}};
    // Each pass checks shutdown, client departure and the deadline before waiting up to kPoll for
    // the next piece.
    while (first.outcome == UpstreamStream::Outcome::Waiting) {
        if (ctx.stopping) return reply_error(res, 503, "The development service is stopping.", "UPSTREAM");
        if (peer_has_left(client)) return reply_error(res, 503, "The client left.", "CLIENT_LEFT");  // reaches nobody
        if (std::chrono::steady_clock::now() >= first_token_deadline)
            return reply_error(res, 504,
                               "The language model at " + upstream.display_url + " sent nothing within " +
                                   std::to_string(ctx.options.first_token_seconds) +
                                   (ctx.options.first_token_seconds == 1 ? " second." : " seconds."),
                               "UPSTREAM_TIMEOUT");
        first = stream->next(kPoll);
    }
    // Ended, Failed or Broken before any text all become a 502 carrying the stream's message.
    if (first.outcome != UpstreamStream::Outcome::Text)
        return reply_error(res, 502, first.message, "UPSTREAM");

    res.status = 200;
    // The first text is held in a shared string because the provider is stored as a copyable
    // function and is called more than once.
    auto pending = std::make_shared<std::string>(std::move(first.text));
    res.set_chunked_content_provider(
        "text/plain; charset=utf-8", [&ctx, stream, pending, slot, client](size_t, httplib::DataSink& sink) {
            // The first text is written once and then cleared, so later calls skip it.
            if (!pending->empty()) {
                if (!sink.write(pending->data(), pending->size())) return false;
                pending->clear();
            }
            // Returning false aborts the chunked response; returning true after done() ends it
            // normally.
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
                    // Only while the model is silent does the loop check shutdown and client
                    // departure.
                    case UpstreamStream::Outcome::Waiting:
                        if (ctx.stopping || peer_has_left(client)) return false;
                        break;
                }
            }
        });
}

}  // namespace

void add_generate_route(httplib::Server& server, ServiceContext& ctx) {
    server.Post("/api/generate", service_route(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
        if (!signed_in_account(ctx, req)) return reply_error(res, 401, "Not signed in.", "UNAUTHORIZED");
        // The body is parsed without exceptions; a discarded value means it was not JSON.
        Json body = Json::parse(req.body, nullptr, false);
        if (body.is_discarded()) return reply_error(res, 400, "Invalid request: the body is not JSON.", "INVALID_REQUEST");
        auto request = parse_generate_request(body);
        if (!request) return reply_error(res, 400, "Invalid request: " + request.error() + ".", "INVALID_REQUEST");
        // The upstream is checked only after the request is found valid, so a malformed request
        // gets 400 even when no model is configured.
        if (!ctx.upstream) return reply_error(res, 503, not_configured_message(), "UPSTREAM_NOT_CONFIGURED");
        stream_from_upstream(ctx, *request, req, res);
    }));
}

}  // namespace orvik::devservice
