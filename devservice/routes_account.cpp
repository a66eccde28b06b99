/*
 * Registers the signed-in account routes, both wrapped by service_route; both answer 401 when
 * signed_in_account finds no account for the request.
 */
#include "http_replies.hpp"
#include "routes.hpp"

namespace orvik::devservice {

void add_account_routes(httplib::Server& server, ServiceContext& ctx) {
    server.Get("/api/me", service_route(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto account = signed_in_account(ctx, req);
        if (!account) return reply_error(res, 401, "Not signed in.", "UNAUTHORIZED");
        reply_json(res, 200, *account);
    }));

    server.Get("/api/presets", service_route(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
        if (!signed_in_account(ctx, req)) return reply_error(res, 401, "Not signed in.", "UNAUTHORIZED");
        // The list is loaded from its source again for every request, and a read or parse failure
        // becomes a 500 carrying load's message.
        auto presets = ctx.presets.load();
        if (!presets) return reply_error(res, 500, presets.error(), "PRESETS");
        reply_json(res, 200, *presets);
    }));
}

}  // namespace orvik::devservice
