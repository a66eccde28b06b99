/*
 * Registers the browser sign-in flow and the app's key exchange. The app opens /obtain-login-token
 * with a key, and the GET marks that key opened in ctx.login_keys and shows the sign-in page. The
 * page's form POST creates a session for an account made from the form fields and approves the key
 * with the session's cookies. The app then polls /api/exchange-key with the same key until it
 * collects those cookies.
 */
#include "account.hpp"
#include "http_replies.hpp"
#include "loopback.hpp"
#include "pages.hpp"
#include "routes.hpp"

namespace orvik::devservice {
namespace {

// A form posted from another site's page is refused; the browser names that site in Origin.
bool same_site_post(const httplib::Request& req) {
    if (!req.has_header("Origin")) return true;
    std::string origin = req.get_header_value("Origin");
    auto scheme_end = origin.find("://");
    if (scheme_end == std::string::npos) return false;
    return origin.substr(scheme_end + 3) == req.get_header_value("Host");
}

}  // namespace

void add_sign_in_routes(httplib::Server& server, ServiceContext& ctx) {
    server.Get("/obtain-login-token", service_route(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
        std::string key = req.get_param_value("key");
        if (!valid_login_key(key)) return reply_page(res, 400, invalid_key_page());
        // An approved key gets the notice instead of a new form and is not marked opened again.
        if (ctx.login_keys.is_approved(key)) return reply_page(res, 200, already_approved_page());
        ctx.login_keys.opened(key);
        reply_page(res, 200, sign_in_page(key));
    }));

    server.Post("/obtain-login-token", service_route(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
        // A cross-site post is refused with 403 before the key is looked at.
        if (!same_site_post(req)) return reply_page(res, 403, invalid_key_page());
        std::string key = req.get_param_value("key");
        if (!valid_login_key(key)) return reply_page(res, 400, invalid_key_page());
        if (ctx.login_keys.is_approved(key)) return reply_page(res, 200, already_approved_page());
        Json account = make_account(req.get_param_value("email"), req.get_param_value("plan"));
        auto cookies = ctx.sessions->create(account);
        // A failed session store is shown as the not-found page with status 500.
        if (!cookies) return reply_page(res, 500, not_found_page());
        // approve can still report AlreadyApproved if the key was approved after the check above,
        // and then the notice page is shown instead.
        if (ctx.login_keys.approve(key, std::move(*cookies)) == LoginKeys::Approval::AlreadyApproved)
            return reply_page(res, 200, already_approved_page());
        reply_page(res, 200, signed_in_page(account["email"].get<std::string>()));
    }));

    server.Get("/api/exchange-key", service_route(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
        std::string key = req.get_param_value("key");
        if (!valid_login_key(key)) return reply_error(res, 400, "The login key is missing or malformed.", "INVALID_KEY");
        // exchange gives the key's state and, when it is Collected, the approved cookies.
        auto result = ctx.login_keys.exchange(key);
        switch (result.state) {
            case LoginKeys::Exchange::Unknown:
                return reply_error(res, 404, "No sign-in is waiting for this key.", "UNKNOWN_KEY");
            case LoginKeys::Exchange::Pending:
                // 425 Too Early: the page is open but not approved yet.
                return reply_error(res, 425, "The sign-in is not approved yet.", "PENDING");
            case LoginKeys::Exchange::Collected:
                return reply_json(res, 200,
                                  Json{{"authCookie", result.cookies->auth}, {"refreshCookie", result.cookies->refresh}});
        }
    }));
}

}  // namespace orvik::devservice
