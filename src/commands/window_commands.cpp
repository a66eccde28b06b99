/*
 * Carries out the page commands that size, theme, protect, close, show and hide the program's
 * windows. Each works either through the calling window or through a window looked up by its fixed
 * label.
 */
#include "commands/window_commands.hpp"

#include "base/try.hpp"
#include "shell/store.hpp"
#include "shell/window_labels.hpp"

namespace orvik {

Status resize_window(CommandContext& ctx, double width, double height) { return ctx.caller.set_size(width, height); }

Status set_theme_preference(CommandContext& ctx, std::string theme) {
    // If the store cannot be opened or the value cannot be set, the command fails before any
    // window is told.
    auto store = ORVIK_TRY(ctx.app.store("store.json"));
    ORVIK_TRY(store->set("themePreference", theme));
    // A failed save is not the caller's concern; the value is in the store.
    (void)store->save();
    return ctx.app.emit("theme_preference_changed", theme);
}

Status set_content_protection(CommandContext& ctx, bool enabled) {
    // A window that does not exist is skipped. The first window that fails ends the loop, and the
    // windows before it keep their new setting.
    for (std::string_view label : {shell::kMainWindow, shell::kSettingsWindow, shell::kWelcomeWindow}) {
        if (shell::Window* w = ctx.app.window(label)) ORVIK_TRY(w->set_content_protected(enabled));
    }
    return {};
}

Status close_welcome_window(CommandContext& ctx) {
    if (shell::Window* w = ctx.app.window(shell::kWelcomeWindow)) ORVIK_TRY(w->close());
    (void)ctx.app.set_activation_policy(shell::ActivationPolicy::Accessory);
    return {};
}

Status open_settings_window(CommandContext& ctx) {
    shell::Window* w = ctx.app.window(shell::kSettingsWindow);
    if (!w) return {};
    ORVIK_TRY(w->show());
    // The window is centred only when the visibility query succeeds and reports it hidden; a
    // failed query skips centring and does not fail the command.
    if (auto visible = w->is_visible(); visible && !*visible) ORVIK_TRY(w->center());
    return w->set_focus();
}

Status hide_settings_window(CommandContext& ctx) {
    if (shell::Window* w = ctx.app.window(shell::kSettingsWindow)) return w->hide();
    return {};
}

}  // namespace orvik
