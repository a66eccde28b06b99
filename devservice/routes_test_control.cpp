// The scripted mode's control routes. Every answer is JSON; failures are 400
// with {"message"} and change nothing.
#include "account.hpp"
#include "http_replies.hpp"
#include "login_keys.hpp"
#include "routes.hpp"

namespace orvik::devservice {
namespace {

using Handler = std::function<void(ServiceContext&, const Json&, httplib::Response&)>;

// Compares the media type without regard to case, ignoring parameters and trailing spaces or tabs.
// E.g. "Application/JSON; charset=utf-8" is cut to "application/json" and matches.
bool is_json_content_type(std::string type) {
    for (char& c : type)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::string_view essence(type);
    essence = essence.substr(0, essence.find(';'));
    while (!essence.empty() && (essence.back() == ' ' || essence.back() == '\t')) essence.remove_suffix(1);
    return essence == "application/json";
}

// Control routes skip recording and scripting but keep the Host check.
httplib::Server::Handler control_route(ServiceContext& ctx, Handler handler) {
    return [&ctx, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        if (!check_host(ctx, req, res)) return;
        // A page in a browser can post a form or text here without asking; a JSON type it cannot.
        if (!is_json_content_type(req.get_header_value("Content-Type")))
            return reply_error(res, 415, "Send the body as application/json.", "INVALID_REQUEST");
        // An empty body counts as an empty object, so routes that take no arguments can be posted
        // with no body, as long as the JSON Content-Type is still sent.
        Json body = req.body.empty() ? Json::object() : Json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object())
            return reply_error(res, 400, "The body must be a JSON object.", "INVALID_REQUEST");
        handler(ctx, body, res);
    };
}

// Returns the member only when it is a string; a missing or non-string value gives the fallback
// and is not reported.
std::string string_member(const Json& body, const char* name, std::string fallback = {}) {
    return body.contains(name) && body[name].is_string() ? body[name].get<std::string>() : fallback;
}

void ok(httplib::Response& res) { reply_json(res, 200, Json{{"ok", true}}); }

// Checks the whole script before changing anything: every member name, the flag types and every
// response list. Only then does it apply reset, down and the queues, in that order, so a script
// can clear the old state and set new state in one request.
void script(ServiceContext& ctx, const Json& body, httplib::Response& res) {
    for (const auto& [name, value] : body.items())
        if (name != "reset" && name != "down" && name != "responses")
            return reply_error(res, 400, "Unknown member \"" + name + "\".", "INVALID_SCRIPT");
    for (const char* flag : {"reset", "down"})
        if (body.contains(flag) && !body[flag].is_boolean())
            return reply_error(res, 400, std::string("\"") + flag + "\" must be true or false.", "INVALID_SCRIPT");

    // Parsed queues are collected here first, so a bad entry anywhere leaves the control state as
    // it was.
    std::vector<std::pair<std::string, std::vector<ScriptedResponse>>> queues;
    if (body.contains("responses")) {
        if (!body["responses"].is_object())
            return reply_error(res, 400, "\"responses\" must map paths to responses.", "INVALID_SCRIPT");
        for (const auto& [path, value] : body["responses"].items()) {
            // A path must start with "/" and may not be one of the control routes themselves.
            if (path.empty() || path.front() != '/' || path.rfind("/__test/", 0) == 0)
                return reply_error(res, 400, "\"" + path + "\" is not a service path.", "INVALID_SCRIPT");
            // A single response object is treated as a one-item list.
            Json list = value.is_array() ? value : Json::array({value});
            std::vector<ScriptedResponse> parsed;
            for (const Json& spec : list) {
                auto r = parse_scripted_response(spec);
                if (!r) return reply_error(res, 400, path + ": " + r.error(), "INVALID_SCRIPT");
                parsed.push_back(std::move(*r));
            }
            queues.emplace_back(path, std::move(parsed));
        }
    }

    if (body.value("reset", false)) ctx.control->reset();
    if (body.contains("down")) ctx.control->set_down(body["down"].get<bool>());
    for (auto& [path, responses] : queues) ctx.control->enqueue(path, std::move(responses));
    ok(res);
}

// Approves a key as the browser form does, for an account built from email and plan, and answers
// with that account. Unlike the form route, a key that is already approved is an error here.
void approve(ServiceContext& ctx, const Json& body, httplib::Response& res) {
    std::string key = string_member(body, "key");
    if (!valid_login_key(key)) return reply_error(res, 400, "\"key\" must be a login key.", "INVALID_KEY");
    if (ctx.login_keys.is_approved(key)) return reply_error(res, 400, "The key is approved already.", "APPROVED");
    Json account = make_account(string_member(body, "email"), string_member(body, "plan", std::string(kDefaultPlan)));
    auto cookies = ctx.sessions->create(account);
    if (!cookies) return reply_error(res, 500, cookies.error(), "STORE");
    ctx.login_keys.approve(key, std::move(*cookies));
    reply_json(res, 200, Json{{"ok", true}, {"account", account}});
}

// Signs a credential in directly, so a test can start the app already signed in.
void session(ServiceContext& ctx, const Json& body, httplib::Response& res) {
    // A given "account" is used as it is; otherwise one is built as the sign-in form builds it.
    Json account = body.contains("account")
                       ? body["account"]
                       : make_account(string_member(body, "email"), string_member(body, "plan", std::string(kDefaultPlan)));
    if (!account.is_object()) return reply_error(res, 400, "\"account\" must be an object.", "INVALID_REQUEST");
    Json answer;
    // With a credential, the session is stored under that exact value. Without one,
    // sessions->create makes new cookies, and the credential and both cookies are returned.
    if (body.contains("credential")) {
        if (!body["credential"].is_string() || body["credential"].get_ref<const std::string&>().empty())
            return reply_error(res, 400, "\"credential\" must be a non-empty string.", "INVALID_REQUEST");
        std::string credential = body["credential"].get<std::string>();
        if (Status st = ctx.sessions->put(credential, account); !st) return reply_error(res, 500, st.error(), "STORE");
        answer["credential"] = credential;
    } else {
        auto cookies = ctx.sessions->create(account);
        if (!cookies) return reply_error(res, 500, cookies.error(), "STORE");
        answer = Json{{"credential", cookies->credential()},
                      {"authCookie", cookies->auth},
                      {"refreshCookie", cookies->refresh}};
    }
    answer["account"] = account;
    reply_json(res, 200, answer);
}

}  // namespace

void add_test_control_routes(httplib::Server& server, ServiceContext& ctx) {
    server.Post("/__test/script", control_route(ctx, script));
    server.Post("/__test/reset", control_route(ctx, [](ServiceContext& c, const Json&, httplib::Response& res) {
        c.control->reset();
        ok(res);
    }));
    server.Post("/__test/release", control_route(ctx, [](ServiceContext& c, const Json& body, httplib::Response& res) {
        std::string gate = string_member(body, "gate");
        if (gate.empty()) return reply_error(res, 400, "\"gate\" must name a gate.", "INVALID_REQUEST");
        c.control->release(gate);
        ok(res);
    }));
    server.Post("/__test/approve", control_route(ctx, approve));
    server.Post("/__test/session", control_route(ctx, session));

    // This GET has no body, so it checks Host itself instead of going through control_route and
    // its JSON Content-Type rule.
    server.Get("/__test/requests", [&ctx](const httplib::Request& req, httplib::Response& res) {
        if (!check_host(ctx, req, res)) return;
        std::optional<std::string> path;
        // Without a path parameter, recorded is given no filter.
        if (req.has_param("path")) path = req.get_param_value("path");
        reply_json(res, 200, ctx.control->recorded(path));
    });
    server.Delete("/__test/requests", control_route(ctx, [](ServiceContext& c, const Json&, httplib::Response& res) {
        c.control->clear_recorded();
        ok(res);
    }));
}

}  // namespace orvik::devservice
