/*
 * Shared pieces of the service's routes: JSON and HTML replies with their headers, the signed-in
 * account lookup, and the wrapper every route goes through. The wrapper checks the Host header.
 * When test control is present, it then records the request, may drop it, and may play a scripted
 * answer instead of the real handler or hold the real one back.
 */
#include "http_replies.hpp"

#include "base/ascii_lower.hpp"

#include "connection_drop.hpp"
#include "html.hpp"
#include "loopback.hpp"
#include "scripted_response.hpp"

namespace orvik::devservice {
void reply_json(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    // The replace handler turns invalid UTF-8 in strings into replacement characters, so dump does
    // not throw on them.
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void reply_error(httplib::Response& res, int status, const std::string& message, const std::string& type) {
    reply_json(res, status, Json{{"message", message}, {"type", type}});
}

void reply_page(httplib::Response& res, int status, const std::string& html) {
    res.status = status;
    // The policy blocks scripts and outside resources but allows the inline style sheet that
    // html_page writes.
    res.set_header("Content-Security-Policy", kPageSecurityPolicy);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Referrer-Policy", "same-origin");  // "no-referrer" would make form posts send Origin: null
    res.set_header("Cache-Control", "no-store");
    res.set_content(html, "text/html; charset=utf-8");
}

// Without an AuthCookies header the caller is signed out and the session store is not asked;
// otherwise the result is whatever the store finds for the header's value.
std::optional<Json> signed_in_account(ServiceContext& ctx, const httplib::Request& req) {
    if (!req.has_header("AuthCookies")) return std::nullopt;
    return ctx.sessions->find(req.get_header_value("AuthCookies"));
}

// With Accept-Encoding removed before the handler runs, the library has no encoding to pick, so
// answers go out uncompressed.
void disable_compression(const httplib::Request& req) {
    // The library's Request object is not const; handlers only see it through a const reference.
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
}

void drop_request(const httplib::Request& req, httplib::Response& res) {
    // The result is ignored: when no socket matches, the 503 is sent normally.
    drop_connection(req.local_addr, req.local_port, req.remote_addr, req.remote_port);
    res.status = 503;  // written into a closed socket; reaches nobody
}

// Builds the record that test control keeps of a request. Header names are lower-cased, repeated
// headers are joined with ", ", and the library's endpoint entries are left out.
Json request_record(const httplib::Request& req) {
    Json headers = Json::object();
    for (const auto& [name, value] : req.headers) {
        std::string key = ascii_lower(name);
        if (key == "remote_addr" || key == "remote_port" || key == "local_addr" || key == "local_port") continue;
        if (headers.contains(key)) headers[key] = headers[key].get<std::string>() + ", " + value;
        else headers[key] = value;
    }
    // req.params also holds form fields of the body, so the query is read from the target.
    Json query = Json::object();
    if (auto q = req.target.find('?'); q != std::string::npos) {
        httplib::Params params;
        httplib::detail::parse_query_text(req.target.substr(q + 1), params);
        for (const auto& [name, value] : params) query[name] = value;
    }
    return Json{{"method", req.method}, {"path", req.path},       {"target", req.target},
                {"query", query},       {"headers", headers},     {"body", req.body}};
}

// A drop ends the connection at once; otherwise an optional gate wait and delay hold back the
// head. A fixed body is sent whole, no body and no steps send only headers, and steps are streamed
// chunk by chunk.
void play_scripted(ServiceContext& ctx, const ScriptedResponse& scripted, const httplib::Request& req,
                   httplib::Response& res) {
    TestControl& control = *ctx.control;
    if (scripted.drop) return drop_request(req, res);
    if (scripted.head_wait) control.wait_for_gate(*scripted.head_wait);
    if (scripted.head_delay_ms > 0) control.sleep_for(std::chrono::milliseconds(scripted.head_delay_ms));

    res.status = scripted.status;
    for (const auto& [name, value] : scripted.headers) res.set_header(name, value);
    // Answers with 204, 304 or HEAD carry no body, so their body and steps are never used.
    bool bodyless = scripted.status == 204 || scripted.status == 304 || req.method == "HEAD";
    if (bodyless) return;

    if (scripted.body) {
        res.set_content(*scripted.body, scripted.content_type);
        return;
    }
    if (!scripted.steps) {
        res.set_header("Content-Type", scripted.content_type);
        return;
    }
    // The steps are copied into shared storage because the provider runs after this function
    // returns. control is captured by reference and must outlive the answer.
    auto steps = std::make_shared<std::vector<ScriptStep>>(*scripted.steps);
    int delay_ms = scripted.delay_ms;
    bool cut = scripted.cut;
    res.set_chunked_content_provider(scripted.content_type, [&control, steps, delay_ms, cut](size_t,
                                                                                         httplib::DataSink& sink) {
        for (const ScriptStep& step : *steps) {
            switch (step.kind) {
                case ScriptStep::Kind::Delay:
                    // Returning false ends the stream, so a sleep or gate wait that reports false
                    // stops the answer where it stands.
                    if (!control.sleep_for(std::chrono::milliseconds(step.delay_ms))) return false;
                    break;
                case ScriptStep::Kind::Wait:
                    if (!control.wait_for_gate(step.gate)) return false;
                    break;
                case ScriptStep::Kind::Bytes:
                    // delay_ms comes before every Bytes step, on top of any Delay steps.
                    if (delay_ms > 0 && !control.sleep_for(std::chrono::milliseconds(delay_ms))) return false;
                    if (!step.bytes.empty() && !sink.write(step.bytes.data(), step.bytes.size())) return false;
                    break;
            }
        }
        if (cut) return false;  // the connection closes without the closing chunk
        sink.done();
        return true;
    });
}

// Exactly one Host header that parses is required; two Host headers get the same 400 as none.
bool check_host(const ServiceContext& ctx, const httplib::Request& req, httplib::Response& res) {
    // Checked in the remote mode too: the update feed builds its URLs from this header.
    auto host = req.get_header_value_count("Host") == 1 ? parse_host_header(req.get_header_value("Host"))
                                                          : std::nullopt;
    if (!host) {
        reply_error(res, 400, "The request needs one Host header naming a host and an optional port.",
                    "INVALID_REQUEST");
        return false;
    }
    // Remote mode skips only the loopback check, not the parse.
    if (ctx.options.allow_remote || is_loopback_address(host->host)) return true;
    reply_error(res, 403, "This service answers only requests addressed to a loopback host.", "FORBIDDEN");
    return false;
}

httplib::Server::Handler service_route(ServiceContext& ctx, httplib::Server::Handler handler) {
    return [&ctx, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        // Host is checked before recording, so a refused request is never recorded or dropped.
        if (!check_host(ctx, req, res)) return;
        if (ctx.control) {
            ctx.control->record(request_record(req));
            if (ctx.control->down()) return drop_request(req, res);
        }
        disable_compression(req);
        if (ctx.control) {
            // An entry marked usual does not replace the handler; it only adds its head wait and
            // delay before the real handler runs.
            if (auto scripted = ctx.control->take(req.path)) {
                if (!scripted->usual) return play_scripted(ctx, *scripted, req, res);
                if (scripted->head_wait) ctx.control->wait_for_gate(*scripted->head_wait);
                if (scripted->head_delay_ms > 0)
                    ctx.control->sleep_for(std::chrono::milliseconds(scripted->head_delay_ms));
            }
        }
        handler(req, res);
    };
}

}  // namespace orvik::devservice
