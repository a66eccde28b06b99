/*
 * Builds the table of commands the pages may call, one group per service. The strings after each
 * body name the page's arguments, in the order of the body's parameters. Services passed by
 * reference (panel, HTTP, updater) are captured as raw pointers and must outlive the table. Value
 * services (desktop services, app facilities) are moved into one shared copy per group, which all
 * of that group's lambdas hold; the tray is shared the same way.
 */
#include "commands/command_registry.hpp"

#include "commands/shortcut_commands.hpp"
#include "commands/tray_commands.hpp"
#include "commands/window_commands.hpp"
#include "platform/permissions.hpp"
#include "platform/screenshot.hpp"

namespace orvik {

// These commands act only on the calling window, the app handle or the stored settings, so the
// group needs no services.
void add_window_commands(CommandTable& t) {
    t.add("resize_window", &resize_window, "width", "height");
    t.add("set_theme_preference", &set_theme_preference, "theme");
    t.add("set_content_protection", &set_content_protection, "enabled");
    t.add("close_welcome_window", &close_welcome_window);
    t.add("open_settings_window", &open_settings_window);
    t.add("hide_settings_window", &hide_settings_window);

    t.add("window.label", [](CommandContext& c) { return c.caller.label(); });
    t.add("window.is_visible", [](CommandContext& c) { return c.caller.is_visible(); });
    t.add("window.start_dragging", [](CommandContext& c) { return c.caller.start_dragging(); });
    t.add("window.grab_keyboard", [](CommandContext& c, bool grab) { return c.caller.set_keyboard_grab(grab); }, "grab");

    t.add("store.get", &store_get, "key");
    t.add("store.set", &store_set, "key", "value");
    t.add("event.broadcast", &broadcast_page_event, "event");
    t.add("shortcut.summon", &summon_shortcut);
    t.add("shortcut.set_summon", &set_summon_shortcut, "shortcut");
}

void add_panel_commands(CommandTable& t, Panel& panel, WindowScreenshots screenshots) {
    // Raw pointer: the commands do not keep the panel alive.
    Panel* p = &panel;
    // Hiding through this command passes `HideReason::Command`, the same reason
    // `hide_calling_window` uses for the main window.
    t.add("hide_window", [p] { return p->hide(HideReason::Command); });
    t.add("insert_text", [p](std::string text, Reply reply) { insert_text(*p, std::move(text), std::move(reply)); },
          "text");
    t.add("shortcut.presets", &preset_shortcuts);
    t.add("shortcut.set_preset",
          [p](CommandContext& c, std::string id, std::string name, std::optional<std::string> shortcut,
              std::string mode) { return set_preset_shortcut(c, *p, id, name, shortcut, mode); },
          "id", "name", "shortcut", "mode");
    // Answers only when the panel reports back, with null or the failure's text.
    t.add("insert.type_instead", [p](Reply reply) {
        p->type_instead([reply = std::move(reply)](Status s) { reply(null_or_error(s)); });
    });
    t.add("window.hide", [p](CommandContext& c) { return hide_calling_window(*p, c); });
    t.add("window.screenshot",
          [p, s = std::move(screenshots)](std::string window_id, Reply reply) {
              screenshot_captured_window(*p, s, window_id, std::move(reply));
          },
          "windowId");
}

void add_desktop_commands(CommandTable& t, DesktopServices services) {
    // `d` is the address of the `Desktop` the services refer to, not of the shared copy, so it
    // stays valid as long as that `Desktop` does.
    auto s = std::make_shared<DesktopServices>(std::move(services));
    platform::Desktop* d = &s->desktop;
    t.add("check_accessibility_permissions", [d] { return platform::check_accessibility(*d); });
    t.add("request_accessibility_permissions", [d] {
        // The request's outcome is not reported: the command answers null once asking is done, and
        // the page uses the check command to learn the result.
        platform::request_accessibility(*d);
        return Status{};
    });
    t.add("check_screen_recording_permissions", [d] { return platform::check_screen_recording(*d); });
    t.add("request_screen_recording_permissions", [d] {
        platform::request_screen_recording(*d);
        return Status{};
    });
    // The shared copy keeps `screenshots_folder` alive for every later call.
    t.add("read_screenshot_as_base64",
          [s](std::string path) { return platform::read_screenshot_as_base64(path, s->screenshots_folder); }, "path");
    // The page's only way to the clipboard (script access is off): the
    // answer's fallback when it could not be inserted.
    t.add("clipboard.write_text",
          [d](std::string text) { return d->clipboard.write_text(platform::Selection::Clipboard, text, nullptr); },
          "text");
    // Decoding and encoding run through the services' `off_main_loop`; the reply is answered from
    // there.
    t.add("resize_image", [s](std::string image, Reply reply) { resize_image(*s, std::move(image), std::move(reply)); },
          "base64Image");
}

void add_app_facilities(CommandTable& t, AppFacilities app) {
    // One shared copy holds the facilities for every command in this group.
    auto a = std::make_shared<AppFacilities>(std::move(app));
    t.add("app.version", [a] { return a->version; });
    t.add("app.config", [a] { return a->config; });
    t.add("os.info", [a] { return a->os_info(); });
    // These facilities are called without a check that they are set; `desktop_setup` below is the
    // one treated as optional.
    t.add("autostart.is_enabled", [a] { return a->autostart_is_enabled(); });
    t.add("autostart.enable", [a] { return a->autostart_enable(); });
    t.add("opener.open_url",
          [a](CommandContext& c, std::string url, Reply reply) { open_url(*a, c, std::move(url), std::move(reply)); },
          "url");
    t.add("dialog.confirm",
          [a](std::string title, std::string message, Reply reply) { a->confirm(title, message, std::move(reply)); },
          "title", "message");
    t.add("dialog.ask",
          [a](CommandContext& c, std::string title, std::string message, std::optional<std::string> kind,
              std::string ok_label, std::string cancel_label, Reply reply) {
              ask_dialog(*a, c, std::move(title), std::move(message), std::move(kind), std::move(ok_label),
                         std::move(cancel_label), std::move(reply));
          },
          "title", "message", "kind", "okLabel", "cancelLabel");
    t.add("window.content_protection_supported", [a] { return a->content_protection_supported; });
    t.add("process.exit", [a](double code, Reply reply) { exit_process(*a, code, std::move(reply)); }, "code");
    t.add("process.relaunch", [a] { return a->relaunch(); });
    // A desktop with no setup facility answers an empty object.
    t.add("desktop.setup", [a] { return a->desktop_setup ? a->desktop_setup() : Json::object(); });
    t.add("desktop.add_summon_shortcut", [a](CommandContext& c) { return add_summon_shortcut(*a, c); });
    t.add("desktop.remove_summon_shortcut", [a](CommandContext& c) { return remove_summon_shortcut(*a, c); });
}

void add_http_commands(CommandTable& t, shell::HttpFacility& http) {
    shell::HttpFacility* h = &http;
    t.add("http.fetch",
          [h](CommandContext& c, std::string url, std::optional<std::string> method, std::optional<JsonObject> headers,
              std::optional<std::string> body, std::optional<std::string> ticket, Reply reply) {
              // The headers' object is unwrapped into plain JSON; absent headers stay absent in
              // the request.
              std::optional<Json> header_object;
              if (headers) header_object = std::move(headers->value);
              h->fetch(c.caller,
                       {std::move(url), std::move(method), std::move(header_object), std::move(body), std::move(ticket)},
                       std::move(reply));
          },
          "url", "method", "headers", "body", "ticket");
    t.add("http.abort",
          [h](CommandContext& c, std::optional<double> id, std::optional<std::string> ticket) -> Status {
              // Exactly one of `id` or `ticket` must be given: both or neither is refused. A
              // ticket abort is tied to the calling window, while an id abort is not.
              if (id.has_value() == ticket.has_value()) return Error{"http.abort takes either id or ticket"};
              if (id) h->abort(*id);
              else h->abort_ticket(c.caller, *ticket);
              return Status{};
          },
          "id", "ticket");
}

void add_update_commands(CommandTable& t, update::Updater& updater) {
    update::Updater* u = &updater;
    t.add("updater.check", [u](Reply reply) { u->check(std::move(reply)); });
    t.add("updater.download_and_install",
          [u](Reply reply) { u->download_and_install([reply](Status s) { reply(null_or_error(s)); }); });
}

void add_tray_commands(CommandTable& t, std::shared_ptr<shell::Tray> tray) {
    t.add("tray.ensure", [tray](std::string tooltip) { return tray->ensure(tooltip); }, "tooltip");
    t.add("tray.set_menu",
          [tray](Json items) -> Status {
              // Items are parsed first, so a malformed menu is refused without touching the tray.
              auto parsed = parse_tray_items(items);
              if (!parsed) return parsed.take_error();
              return tray->set_menu(*parsed);
          },
          "items");
    t.add("tray.set_icon",
          [tray](std::string style) -> Status {
              auto parsed = parse_tray_icon_style(style);
              if (!parsed) return parsed.take_error();
              return tray->set_icon(*parsed);
          },
          "style");
}

void register_commands(CommandTable& t, CommandServices& s) {
    add_window_commands(t);
    add_panel_commands(t, s.panel, s.screenshots);
    add_desktop_commands(t, s.desktop);
    add_app_facilities(t, s.app);
    add_http_commands(t, s.http);
    add_update_commands(t, s.updater);
    add_tray_commands(t, s.tray);
    // The stall command exists only when the services supply the function; `f` is a copy held by
    // the command.
    if (s.main_loop_stall) t.add("test.main_loop_stall", [f = s.main_loop_stall] { return Json(f()); });
}

}  // namespace orvik
