// The facilities the pages reach under names of their own ("store.get",
// "app.version", ...), so they never collide with the program's commands:
// what this desktop gives them, and the checks made before it is asked.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/json.hpp"
#include "shell/command_context.hpp"
#include "shell/dialog_request.hpp"

namespace orvik {

struct AppFacilities {
    std::string version;
    Json config;  // build settings the pages need
    std::function<Json()> os_info;
    std::function<Result<bool>()> autostart_is_enabled;
    std::function<Status()> autostart_enable;
    std::function<Status(const std::string& url)> open_url;  // only ever given an openable URL
    // When the user last clicked an item of the tray menu; the epoch before any.
    std::function<std::chrono::steady_clock::time_point()> last_tray_click;
    std::function<void(const std::string& title, const std::string& message, Reply)> confirm;
    // Shows the dialog over `parent`; the reply carries true when the user confirms.
    std::function<void(shell::Window& parent, const shell::DialogRequest&, Reply)> ask;
    bool content_protection_supported = false;
    std::function<void(int code)> exit;
    // Answers only when the new process could not be started.
    std::function<Status()> relaunch;
    // How the summon key and the panel work on this desktop, for the pages to say:
    // {"desktop", "summon" (how Ctrl+J is set up), "canAddShortcut", "placement" (why
    // the panel is not at the caret, where it is not)}.
    std::function<Json()> desktop_setup;
    // Adds Ctrl+J to the desktop's own shortcuts (GNOME's custom shortcuts), or takes it out.
    std::function<Status()> add_summon_shortcut;
    std::function<Status()> remove_summon_shortcut;
};

// The credential's accesses wait on the credential store, so these answer
// when the store has, never holding up the main loop meanwhile.
void store_get(CommandContext& ctx, std::string key, Reply reply);
void store_set(CommandContext& ctx, std::string key, Json value, Reply reply);

// How long after the user's click or key press (in the calling window, or
// on the tray menu) a page may still open an address: a page's script alone
// never reaches the browser.
inline constexpr std::chrono::seconds kOpenerGrace{10};
void open_url(const AppFacilities& app, CommandContext& ctx, std::string url, Reply reply);
void exit_process(const AppFacilities& app, double code, Reply reply);
void ask_dialog(const AppFacilities& app, CommandContext& ctx, std::string title, std::string message,
                std::optional<std::string> kind, std::string ok_label, std::string cancel_label, Reply reply);
// Write the user's desktop settings only right after their click or key press.
Status add_summon_shortcut(const AppFacilities& app, CommandContext& ctx);
Status remove_summon_shortcut(const AppFacilities& app, CommandContext& ctx);
// Sends one of the few events a page may send to every window.
Status broadcast_page_event(CommandContext& ctx, std::string name);

}  // namespace orvik
