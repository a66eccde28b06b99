/*
 * Registers the browser pages and the catch-all not-found routes, all through service_route. Only
 * the presets page needs a signed-in account. It shows the loaded list, or on a load failure shows
 * an empty list with the error text where the source description would go.
 */
#include "http_replies.hpp"
#include "pages.hpp"
#include "routes.hpp"

namespace orvik::devservice {

void add_page_routes(httplib::Server& server, ServiceContext& ctx) {
    server.Get("/", service_route(ctx, [&ctx](const httplib::Request&, httplib::Response& res) {
        reply_page(res, 200, home_page(ctx.upstream_summary()));
    }));
    // The pattern "/dashboard/?" matches the path with or without a trailing slash.
    server.Get("/dashboard/?", service_route(ctx, [](const httplib::Request&, httplib::Response& res) {
        reply_page(res, 200, dashboard_page());
    }));
    server.Get("/dashboard/billing", service_route(ctx, [](const httplib::Request&, httplib::Response& res) {
        reply_page(res, 200, billing_page());
    }));
    server.Get("/dashboard/presets", service_route(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
        if (!signed_in_account(ctx, req)) return reply_page(res, 401, sign_in_required_page());
        auto presets = ctx.presets.load();
        if (!presets) return reply_page(res, 500, presets_page(Json::array(), presets.error()));
        // load always gives an object with a "presets" array, so this lookup finds the list.
        reply_page(res, 200, presets_page((*presets)["presets"], ctx.presets.description()));
    }));
    server.Get("/discord", service_route(ctx, [](const httplib::Request&, httplib::Response& res) {
        reply_page(res, 200, community_page());
    }));
}

void add_fallback_routes(httplib::Server& server, ServiceContext& ctx) {
    // Paths under /api/ get a JSON 404 and every other path gets the HTML page, so API clients can
    // always parse the answer.
    auto not_found = service_route(ctx, [](const httplib::Request& req, httplib::Response& res) {
        if (req.path.rfind("/api/", 0) == 0) return reply_error(res, 404, "Not found.", "NOT_FOUND");
        reply_page(res, 404, not_found_page());
    });
    // ".*" matches any path, so these must be registered after every other route, or they would
    // take those routes' requests.
    server.Get(".*", not_found);
    server.Post(".*", not_found);
    server.Put(".*", not_found);
    server.Patch(".*", not_found);
    server.Delete(".*", not_found);
    server.Options(".*", not_found);
}

}  // namespace orvik::devservice
