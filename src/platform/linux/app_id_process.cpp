/*
 * only_process_named reads the numeric directories of `proc` and each one's comm file.
 * accessible_app_named looks at no more than 100 applications on the AT-SPI desktop, and for each
 * name match at no more than 20 windows, checking for the active state. pid_of_app_id first tries
 * its own program name, then those two lookups, and takes the first nonzero result.
 */
#include "platform/linux/app_id_process.hpp"

#include <atspi/atspi.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

#include "base/ascii_lower.hpp"
#include "base/gobject_ref.hpp"

namespace orvik::platform::linux_proc {

std::int32_t only_process_named(const std::string& name, const std::filesystem::path& proc) {
    // The kernel keeps 15 bytes of a command's name.
    const std::string wanted = name.substr(0, 15);
    if (wanted.empty()) return 0;
    std::int32_t found = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(proc, ec)) {
        const std::string dir = entry.path().filename().string();
        std::int32_t pid = 0;
        auto [end, err] = std::from_chars(dir.data(), dir.data() + dir.size(), pid);
        // Only all-digit entries with a positive value are processes; entries such as "self" are
        // skipped.
        if (err != std::errc() || end != dir.data() + dir.size() || pid <= 0) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string line;
        if (!std::getline(comm, line) || line != wanted) continue;
        // A second match makes the name ambiguous, so the answer is 0 at once.
        if (found) return 0;
        found = pid;
    }
    return found;
}

}  // namespace orvik::platform::linux_proc

namespace orvik::platform::linux_atspi {
namespace {

constexpr int kAppLimit = 100;
constexpr int kWindowLimit = 20;

// Only the first kWindowLimit children are checked; an application with more windows can be
// missed.
bool has_active_window(AtspiAccessible* app) {
    const int windows = std::min(atspi_accessible_get_child_count(app, nullptr), kWindowLimit);
    for (int w = 0; w < windows; ++w) {
        auto window = GRef<AtspiAccessible>::adopt(atspi_accessible_get_child_at_index(app, w, nullptr));
        if (!window) continue;
        auto states = GRef<AtspiStateSet>::adopt(atspi_accessible_get_state_set(window.get()));
        if (states && atspi_state_set_contains(states.get(), ATSPI_STATE_ACTIVE)) return true;
    }
    return false;
}

std::int32_t accessible_app_named(const std::string& app_id) {
    atspi_init();
    auto desktop = GRef<AtspiAccessible>::adopt(atspi_get_desktop(0));
    if (!desktop) return 0;
    const std::string wanted = ascii_lower(app_id);
    std::int32_t first = 0;
    const int apps = std::min(atspi_accessible_get_child_count(desktop.get(), nullptr), kAppLimit);
    for (int i = 0; i < apps; ++i) {
        auto app = GRef<AtspiAccessible>::adopt(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (!app) continue;
        GCharPtr name(atspi_accessible_get_name(app.get(), nullptr));
        if (!name || ascii_lower(name.get()) != wanted) continue;
        const auto pid = static_cast<std::int32_t>(atspi_accessible_get_process_id(app.get(), nullptr));
        if (pid <= 0) continue;
        // An application with an active window wins at once. Otherwise the first name match with a
        // valid pid is kept as the fallback.
        if (has_active_window(app.get())) return pid;
        if (!first) first = pid;
    }
    return first;
}

}  // namespace

std::int32_t pid_of_app_id(const std::string& app_id) {
    // The program's own name maps to this process without asking the accessibility bus.
    if (const char* ours = g_get_prgname(); ours && app_id == ours) return static_cast<std::int32_t>(::getpid());
    if (std::int32_t pid = accessible_app_named(app_id)) return pid;
    return linux_proc::only_process_named(app_id);
}

}  // namespace orvik::platform::linux_atspi
