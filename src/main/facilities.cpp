#include "main/facilities.hpp"

#include "base/int_range.hpp"

#include <memory>

#include "shell/app_handle.hpp"
#include "shell/store.hpp"
#include "shell/url_policy.hpp"

namespace orvik {
namespace {

Result<Json> store_get(CommandContext& c, const Json& a) {
    auto store = c.app.store("store.json");
    if (!store) return store.take_error();
    auto v = (*store)->get(a["key"].get<std::string>());
    if (!v) return v.take_error();
    return v->value_or(Json(nullptr));
}

Result<Json> store_set(CommandContext& c, const Json& a) {
    auto store = c.app.store("store.json");
    if (!store) return store.take_error();
    return null_or_error((*store)->set(a["key"].get<std::string>(), a["value"]));
}

}  // namespace

void add_facility_commands(CommandTable& t, FacilityServices services) {
    auto s = std::make_shared<FacilityServices>(std::move(services));
    const ArgSpec key{"key", ArgType::String};

    t.add({"store.get", {key}, store_get, {}});
    t.add({"store.set", {key, {"value", ArgType::Any}}, store_set, {}});

    t.add({"window.label", {}, [](CommandContext& c, const Json&) -> Result<Json> { return Json(c.caller.label()); }, {}});
    t.add({"window.is_visible", {},
           [](CommandContext& c, const Json&) -> Result<Json> {
               auto v = c.caller.is_visible();
               if (!v) return v.take_error();
               return Json(*v);
           },
           {}});
    t.add({"window.start_dragging", {}, [](CommandContext& c, const Json&) { return null_or_error(c.caller.start_dragging()); }, {}});
    t.add({"window.hide", {}, [](CommandContext& c, const Json&) { return null_or_error(c.caller.hide()); }, {}});
    t.add({"window.screenshot", {{"windowId", ArgType::String}},
           [s](CommandContext&, const Json& a) -> Result<Json> {
               if (!s->window_screenshot) return Error{"window screenshots are not available"};
               auto path = s->window_screenshot(a["windowId"].get<std::string>());
               if (!path) return path.take_error();
               return Json(*path);
           },
           {}});

    t.add({"app.version", {}, [s](CommandContext&, const Json&) -> Result<Json> { return Json(s->version); }, {}});
    t.add({"app.config", {}, [s](CommandContext&, const Json&) -> Result<Json> { return s->config; }, {}});
    t.add({"os.info", {}, [s](CommandContext&, const Json&) -> Result<Json> { return s->os_info(); }, {}});

    t.add({"autostart.is_enabled", {},
           [s](CommandContext&, const Json&) -> Result<Json> {
               auto v = s->autostart_is_enabled();
               if (!v) return v.take_error();
               return Json(*v);
           },
           {}});
    t.add({"autostart.enable", {}, [s](CommandContext&, const Json&) { return null_or_error(s->autostart_enable()); }, {}});

    t.add({"opener.open_url", {{"url", ArgType::String}},
           [s](CommandContext&, const Json& a) -> Result<Json> {
               const std::string url = a["url"].get<std::string>();
               if (!shell::openable_url(url)) return Error{"only http, https and mailto addresses can be opened"};
               return null_or_error(s->open_url(url));
           },
           {}});

    t.add({"dialog.confirm", {{"title", ArgType::String}, {"message", ArgType::String}}, {},
           [s](CommandContext&, const Json& a, Reply reply) {
               s->confirm(a["title"].get<std::string>(), a["message"].get<std::string>(), std::move(reply));
           }});
    t.add({"process.exit", {{"code", ArgType::Number}}, {},
           [s](CommandContext&, const Json& a, Reply reply) {
               const double code = a["code"].get<double>();
               auto status = int_within(code, 0, 255);
               if (!status || *status != code) return reply(Error{"the exit code must be a whole number from 0 to 255"});
               s->exit(*status);
           }});
}

}  // namespace orvik
