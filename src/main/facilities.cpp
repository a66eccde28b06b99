/*
 * Registers, under their own names, the shell facilities the pages call. All handlers share one
 * FacilityServices through a shared pointer. Store access, dialogs, screenshots and exit take a
 * Reply and answer later; the rest return their result directly.
 */
#include "main/facilities.hpp"

#include "base/int_range.hpp"

#include <memory>

#include "base/try.hpp"
#include "shell/app_handle.hpp"
#include "shell/store.hpp"
#include "shell/url_policy.hpp"
#include "shell/window_labels.hpp"

namespace orvik {
namespace {

// The credential's accesses wait on the credential store, so these answer
// when the store has, never holding up the main loop meanwhile.
void store_get(CommandContext& c, std::string key, Reply reply) {
    // If the store cannot be opened, the reply carries the error at once. A missing key is
    // answered as JSON null.
    auto store = c.app.store("store.json");
    if (!store) return reply(store.take_error());
    (*store)->get_async(key, [reply = std::move(reply)](Result<std::optional<Json>> v) {
        if (!v) return reply(v.take_error());
        reply(v->value_or(Json(nullptr)));
    });
}

void store_set(CommandContext& c, std::string key, Json value, Reply reply) {
    auto store = c.app.store("store.json");
    if (!store) return reply(store.take_error());
    (*store)->set_async(key, std::move(value), [reply = std::move(reply)](Status s) {
        // A successful write is answered with JSON null, because the caller only needs to learn
        // that it finished.
        if (!s) return reply(s.take_error());
        reply(Json(nullptr));
    });
}

}  // namespace

void add_facility_commands(CommandTable& t, FacilityServices services) {
    // The services are held by a shared pointer because each registered lambda keeps its own copy
    // of `s`, so the services live as long as any handler does.
    auto s = std::make_shared<FacilityServices>(std::move(services));

    t.add("store.get", &store_get, "key");
    t.add("store.set", &store_set, "key", "value");

    t.add("window.label", [](CommandContext& c) { return c.caller.label(); });
    t.add("window.is_visible", [](CommandContext& c) { return c.caller.is_visible(); });
    t.add("window.start_dragging", [](CommandContext& c) { return c.caller.start_dragging(); });
    t.add("window.hide", [s](CommandContext& c) {
        // The panel's flag must follow its window, or the next Ctrl+J toggles the wrong way.
        if (c.caller.label() == shell::kMainWindow && s->hide_panel) return s->hide_panel();
        return c.caller.hide();
    });
    t.add("window.screenshot",
          [s](std::string window_id, Reply reply) {
              // Without a screenshot service, the request is answered at once with an error.
              if (!s->window_screenshot) return reply(Error{"window screenshots are not available"});
              s->window_screenshot(window_id, std::move(reply));
          },
          "windowId");

    t.add("app.version", [s] { return s->version; });
    t.add("app.config", [s] { return s->config; });
    t.add("os.info", [s] { return s->os_info(); });

    t.add("autostart.is_enabled", [s] { return s->autostart_is_enabled(); });
    t.add("autostart.enable", [s] { return s->autostart_enable(); });

    t.add("opener.open_url",
          [s](std::string url) -> Status {
              // The scheme is checked here, which is what keeps open_url to addresses that pass
              // openable_url.
              if (!shell::openable_url(url)) return Error{"only http, https and mailto addresses can be opened"};
              return s->open_url(url);
          },
          "url");

    t.add("dialog.confirm",
          [s](std::string title, std::string message, Reply reply) { s->confirm(title, message, std::move(reply)); },
          "title", "message");
    t.add("process.exit",
          [s](double code, Reply reply) {
              // The equality test rejects fractions, and int_within rejects values outside 0..255.
              // For example, 3 passes, while 3.5 and 256 fail.
              auto status = int_within(code, 0, 255);
              if (!status || *status != code) return reply(Error{"the exit code must be a whole number from 0 to 255"});
              // On success no reply is sent; the services are asked to exit with that status.
              s->exit(*status);
          },
          "code");
}

}  // namespace orvik
