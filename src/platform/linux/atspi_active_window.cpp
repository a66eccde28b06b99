/*
 * Finds the application in front by scanning the AT-SPI desktop's applications, and each one's
 * top-level windows, for the first window whose state set holds ACTIVE. frontmost_application
 * repeats this scan on every call, with no cache. on_screen_windows reuses that scan to build a
 * single entry, numbered by the process id. runs_terminal asks linux_proc::holds_pty_master
 * instead of the bus.
 */
#include "platform/linux/atspi_active_window.hpp"

#include <atspi/atspi.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>

#include "base/gobject_ref.hpp"
#include "platform/linux/process_terminals.hpp"
#include "platform/utf8_text.hpp"

namespace orvik::platform::linux_atspi {
namespace {

// Enough for any desktop; a broken application listing thousands of children costs no more.
constexpr int kAppLimit = 100;
// Top-level windows looked at per application; an active window past the first 20 children goes
// unseen.
constexpr int kWindowLimit = 20;

bool is_active(AtspiAccessible* window) {
    auto states = GRef<AtspiStateSet>::adopt(atspi_accessible_get_state_set(window));
    return states && atspi_state_set_contains(states.get(), ATSPI_STATE_ACTIVE);
}

}  // namespace

std::optional<FrontmostApp> AtspiActiveWindow::frontmost_application() {
    atspi_init();
    auto desktop = GRef<AtspiAccessible>::adopt(atspi_get_desktop(0));
    if (!desktop) return std::nullopt;
    GErrorPtr e;
    // Any count below one runs the loop zero times, so a failed count reads as an empty desktop.
    const int apps = std::min(atspi_accessible_get_child_count(desktop.get(), e.out()), kAppLimit);
    for (int i = 0; i < apps; ++i) {
        auto app = GRef<AtspiAccessible>::adopt(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (!app) continue;
        const int windows = std::min(atspi_accessible_get_child_count(app.get(), nullptr), kWindowLimit);
        for (int w = 0; w < windows; ++w) {
            auto window = GRef<AtspiAccessible>::adopt(atspi_accessible_get_child_at_index(app.get(), w, nullptr));
            if (!window || !is_active(window.get())) continue;
            // The pid comes from the application, not the window; an application giving 0 or less
            // is skipped and the scan goes on to its next window.
            const auto pid = static_cast<std::int32_t>(atspi_accessible_get_process_id(app.get(), nullptr));
            if (pid <= 0) continue;
            // The name starts unset and stays so when another application gives no name or an
            // empty one; the third field holds the pid in decimal, e.g. "4312".
            FrontmostApp front{pid, std::nullopt, std::to_string(pid)};
            // Our own windows go by the program's name, as the other backends name them.
            if (pid == ::getpid()) {
                // g_get_prgname can return null, so our own process then gets an empty name rather
                // than none.
                front.name = g_get_prgname() ? g_get_prgname() : "";
            } else {
                GCharPtr name(atspi_accessible_get_name(app.get(), nullptr));
                if (name && *name.get()) front.name = utf8_lossy(name.get());
            }
            return front;
        }
    }
    return std::nullopt;
}

bool AtspiActiveWindow::runs_terminal(std::int32_t pid) { return linux_proc::holds_pty_master(pid); }

std::vector<WindowEntry> AtspiActiveWindow::on_screen_windows() {
    std::vector<WindowEntry> out;
    auto front = frontmost_application();
    // Nothing is listed when no window is active or when our own window is in front.
    if (!front || front->pid == ::getpid()) return out;
    WindowEntry e;
    e.owner_pid = std::int64_t{front->pid};
    if (front->name) e.owner_name = *front->name;
    e.number = std::int64_t{front->pid};
    out.push_back(std::move(e));
    return out;
}

}  // namespace orvik::platform::linux_atspi
