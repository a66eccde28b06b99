#include "main/startup_hook.hpp"

#include <fmt/format.h>

#include <chrono>

#include "base/stderr_line.hpp"
#include "shell/store.hpp"
#include "shell/summon_shortcut_store.hpp"

namespace orvik {
namespace {

// How long after the user's last click or key in the panel a focus loss of Settings
// still counts as the panel's own hide handing the focus on.
constexpr auto kPanelHandOver = std::chrono::seconds(1);

Result<shell::Window*> require_window(shell::AppHandle& app, std::string_view label) {
    if (shell::Window* w = app.window(label)) return w;
    return Error{fmt::format("window `{}` not found", label)};
}

bool stored_true(shell::Store& store, std::string_view key, Status& failure) {
    auto v = store.get(key);
    if (!v) {
        failure = v.take_error();
        return false;
    }
    return v->has_value() && (*v)->is_boolean() && (*v)->get<bool>();
}

// The user's shortcut; when it cannot be read or taken any more, Ctrl+J, which
// is then kept as the one in use (Settings shows it).
Status register_summon_shortcut(shell::Application& app, const shell::ShortcutHandler& handler) {
    auto store = app.store(shell::kShortcutsFile);
    if (!store) return store.take_error();
    auto chosen = shell::stored_summon_shortcut(**store);
    if (chosen && *chosen == shell::kSummonShortcut) return app.register_global_shortcut(*chosen, handler);
    if (chosen) {
        Status taken = app.register_global_shortcut(*chosen, handler);
        if (taken) return taken;
        stderr_line("The chosen shortcut cannot be used, so the program uses Ctrl+J: ", taken.error());
    } else {
        stderr_line("The stored shortcut cannot be read, so the program uses Ctrl+J: ", chosen.error());
    }
    if (Status s = app.register_global_shortcut(shell::kSummonShortcut, handler); !s) return s;
    if (Status s = shell::store_summon_shortcut(**store, shell::kSummonShortcut); !s)
        stderr_line("Failed to store the shortcut in use: ", s.error());
    return {};
}

}  // namespace

Status run_startup_hook(shell::Application& app, const StartupHandlers& handlers) {
    auto main = require_window(app, "main");
    if (!main) return main.take_error();
    auto welcome = require_window(app, "welcome");
    if (!welcome) return welcome.take_error();
    auto settings = require_window(app, "settings");
    if (!settings) return settings.take_error();

    if (Status s = (*main)->hide(); !s) return s;
    if (Status s = (*settings)->hide(); !s) return s;
    if (Status s = (*settings)->set_visible_on_all_workspaces(false); !s) return s;

    auto store = app.store("store.json");
    if (!store) return store.take_error();
    Status read_failure;
    const bool welcome_completed = stored_true(**store, "welcomeCompleted", read_failure);
    if (!read_failure) return read_failure;
    const bool invisible = stored_true(**store, "screenShareInvisible", read_failure);
    if (!read_failure) return read_failure;

    if (invisible) {
        for (shell::Window* w : {*main, *settings, *welcome})
            if (Status s = w->set_content_protected(true); !s) return s;
    }

    if (welcome_completed) {
        if (Status s = app.set_activation_policy(shell::ActivationPolicy::Accessory); !s) return s;
        if (Status s = (*welcome)->hide(); !s) return s;
    } else {
        if (Status s = app.set_activation_policy(shell::ActivationPolicy::Regular); !s) return s;
        if (Status s = (*welcome)->show(); !s) return s;
        if (Status s = (*welcome)->center(); !s) return s;
        if (Status s = (*welcome)->set_focus(); !s) return s;
    }

    if (Status s = app.set_window_event_handler("main", handlers.main_window); !s) return s;
    if (Status s = app.set_window_event_handler("settings", handlers.settings_window); !s) return s;

    return register_summon_shortcut(app, handlers.summon);
}

shell::WindowEventHandler make_settings_window_handler(shell::AppHandle& app) {
    return [&app](shell::WindowEvent event) {
        shell::Window* settings = app.window("settings");
        switch (event) {
            case shell::WindowEvent::CloseRequested:
                if (settings) (void)settings->hide();
                return shell::CloseDecision::Prevent;
            // The panel floats above every other window. Settings, while it has the focus,
            // floats too, so the window manager stacks it over the panel; once the user
            // turns to the panel (or anything else) it is an ordinary window again.
            case shell::WindowEvent::FocusGained:
                if (settings) (void)settings->set_always_on_top(true);
                return shell::CloseDecision::Allow;
            case shell::WindowEvent::FocusLost:
                if (!settings) return shell::CloseDecision::Allow;
                (void)settings->set_always_on_top(false);
                if (shell::Window* main = app.window("main")) {
                    // The panel's close (its button, Escape) hands the focus back to the
                    // application it was summoned from: a loss right after the user's input
                    // in the panel is the panel's doing, not the user leaving Settings.
                    const bool panel_just_used =
                        std::chrono::steady_clock::now() - main->last_user_input() < kPanelHandOver;
                    if (auto visible = main->is_visible(); visible && !*visible && !panel_just_used)
                        (void)settings->hide();
                }
                return shell::CloseDecision::Allow;
            default:
                return shell::CloseDecision::Allow;
        }
    };
}

}  // namespace orvik
