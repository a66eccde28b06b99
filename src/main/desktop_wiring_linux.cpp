/*
 * Wires an X11 Linux desktop into the program. It builds the desktop with a consent dialog for
 * screen capture, then fills a DesktopWiring whose lambdas send focus restore, the desktop
 * commands, main-window events, the summon shortcut and window screenshots to that desktop. Each
 * lambda holds a reference or pointer into the backend, which `backend` keeps alive.
 */
#include "main/desktop_wiring.hpp"

#include <charconv>

#include "commands/desktop_commands.hpp"
#include "platform/activation.hpp"
#include "platform/autohide.hpp"
#include "platform/linux/linux_desktop.hpp"
#include "platform/screenshot_files.hpp"
#include "main/summon.hpp"
#include "shell/gtk/gdk_screen_scale.hpp"
#include "shell/gtk/gtk_dialog.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace orvik {
namespace {

constexpr const char* kCaptureQuestion = "Allow Orvik AI to capture the active window?";
constexpr const char* kCaptureDetail =
    "With screenshots on, Orvik AI takes a picture of the window you summoned it from each time you send a prompt, "
    "and sends it along. Nothing is captured without your consent.";

// Window ids travel as decimal text (the app_focused payload).
Result<unsigned long> parse_window_id(const std::string& text) {
    // Only a whole non-zero decimal with nothing after it parses; an empty text, a sign or
    // trailing characters give an error.
    unsigned long id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || id == 0)
        return error("Invalid window id: " + text);
    return id;
}

}  // namespace

DesktopWiring make_desktop_wiring(gtk::GtkShell& shell, AppState& state, const std::filesystem::path& data_dir) {
    platform::linux_x11::PermissionHooks hooks;
    // Only a successful boolean true counts as consent.
    hooks.ask_screen_capture = [](std::function<void(bool)> answer) {
        gtk::confirm_dialog(kCaptureQuestion, kCaptureDetail, [answer = std::move(answer)](Result<Json> r) {
            answer(r.ok() && r->is_boolean() && r->get<bool>());
        });
    };
    auto backend = std::make_shared<platform::linux_x11::LinuxDesktop>(
        platform::linux_x11::LinuxDesktopOptions{data_dir.string(), std::move(hooks), gtk::gdk_screen_scale});
    platform::Desktop& desktop = backend->desktop();

    DesktopWiring w;
    w.restore_focus = [&desktop](const std::optional<std::string>& name) {
        return platform::restore_focus(desktop, name);
    };
    w.add_commands = [&desktop, folder = platform::screenshots_folder(data_dir.string())](CommandTable& table) {
        add_desktop_commands(table, desktop, folder);
    };
    // Every event is passed on first, and closing is always allowed.
    w.main_window_handler = [&shell, &state, &desktop](shell::WindowEvent event) {
        on_main_window_event(shell, state, desktop, event);
        return shell::CloseDecision::Allow;
    };
    w.summon = [&shell, &state, &desktop](const shell::ShortcutEvent& event) {
        on_summon_shortcut(shell, state, desktop, event);
    };
    // A page may only capture the window chosen by the latest capture. For example, with "42"
    // recorded, id "42" is grabbed, while "43" is refused, as is any id when the recorded text
    // does not parse.
    w.window_screenshot = [backend = backend.get(), &state](const std::string& window_id) -> Result<std::string> {
        auto id = parse_window_id(window_id);
        if (!id) return id.take_error();
        auto last = parse_window_id(state.copy_last_capture_window());
        if (!last || *last != *id) return error("Only the window of the last capture can be captured");
        return backend->capture_window_png(*id);
    };
    // This shared pointer keeps alive the desktop that the lambdas above point into.
    w.backend = backend;
    return w;
}

}  // namespace orvik
