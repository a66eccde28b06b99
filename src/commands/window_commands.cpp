#include "commands/window_commands.hpp"

#include "base/stderr_line.hpp"
#include "main/app_state.hpp"
#include "shell/app_handle.hpp"
#include "shell/store.hpp"

namespace orvik {
namespace {

constexpr const char* kLabels[] = {"main", "settings", "welcome"};

Result<Json> hide_window(CommandContext& ctx, const RestoreFocus& restore_focus) {
    std::optional<std::string> previous = ctx.state.copy_previous_app();
    if (Status s = ctx.caller.hide(); !s) return s.take_error();
    {
        std::lock_guard g(ctx.state.visible_lock);
        ctx.state.visible = false;
        if (Status s = ctx.app.emit("window_hidden", nullptr); !s) return s.take_error();
    }
    if (Status s = restore_focus(previous); !s) stderr_line("Failed to restore focus: ", s.error());
    return Json(nullptr);
}

Result<Json> set_theme_preference(CommandContext& ctx, const std::string& theme) {
    auto store = ctx.app.store("store.json");
    if (!store) return store.take_error();
    if (Status s = (*store)->set("themePreference", theme); !s) return s.take_error();
    // A failed save is not the caller's concern; the value is in the store.
    (void)(*store)->save();
    return null_or_error(ctx.app.emit("theme_preference_changed", theme));
}

Result<Json> set_content_protection(CommandContext& ctx, bool enabled) {
    for (const char* label : kLabels) {
        if (shell::Window* w = ctx.app.window(label)) {
            if (Status s = w->set_content_protected(enabled); !s) return s.take_error();
        }
    }
    return Json(nullptr);
}

Result<Json> close_welcome_window(CommandContext& ctx) {
    if (shell::Window* w = ctx.app.window("welcome")) {
        if (Status s = w->close(); !s) return s.take_error();
    }
    (void)ctx.app.set_activation_policy(shell::ActivationPolicy::Accessory);
    return Json(nullptr);
}

Result<Json> open_settings_window(CommandContext& ctx) {
    shell::Window* w = ctx.app.window("settings");
    if (!w) return Json(nullptr);
    if (Status s = w->show(); !s) return s.take_error();
    if (auto visible = w->is_visible(); visible && !*visible) {
        if (Status s = w->center(); !s) return s.take_error();
    }
    return null_or_error(w->set_focus());
}

Result<Json> hide_settings_window(CommandContext& ctx) {
    if (shell::Window* w = ctx.app.window("settings")) return null_or_error(w->hide());
    return Json(nullptr);
}

}  // namespace

void add_window_commands(CommandTable& table, RestoreFocus restore_focus) {
    table.add({"hide_window", {}, [rf = std::move(restore_focus)](CommandContext& c, const Json&) { return hide_window(c, rf); }, {}});
    table.add({"resize_window",
               {{"width", ArgType::Number}, {"height", ArgType::Number}},
               [](CommandContext& c, const Json& a) {
                   return null_or_error(c.caller.set_size(a["width"].get<double>(), a["height"].get<double>()));
               },
               {}});
    table.add({"set_theme_preference", {{"theme", ArgType::String}},
               [](CommandContext& c, const Json& a) { return set_theme_preference(c, a["theme"].get<std::string>()); }, {}});
    table.add({"set_content_protection", {{"enabled", ArgType::Boolean}},
               [](CommandContext& c, const Json& a) { return set_content_protection(c, a["enabled"].get<bool>()); }, {}});
    table.add({"close_welcome_window", {}, [](CommandContext& c, const Json&) { return close_welcome_window(c); }, {}});
    table.add({"open_settings_window", {}, [](CommandContext& c, const Json&) { return open_settings_window(c); }, {}});
    table.add({"hide_settings_window", {}, [](CommandContext& c, const Json&) { return hide_settings_window(c); }, {}});
}

}  // namespace orvik
