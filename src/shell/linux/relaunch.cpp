/*
 * Restarts the program in place and cleans up after it. relaunch_into checks that the target is
 * executable, marks every descriptor above standard error close-on-exec, and calls execv, so it
 * comes back only on failure. In the new image, reap_inherited_children scans /proc for processes
 * whose parent is this pid and gives each one a GLib child watch, which reaps it once the main
 * loop sees it exit.
 */
#include "shell/linux/relaunch.hpp"

#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvik::linux_shell {

Status relaunch_into(const std::string& program, const std::vector<std::string>& argv) {
    // The check comes before any descriptor is marked, so a missing program is reported with the
    // process untouched.
    if (::access(program.c_str(), X_OK) != 0)
        return error("cannot start " + program + ": " + std::strerror(errno));
    // The X connection, the grab of the shortcut and the D-Bus names go with the old image.
    ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
    std::vector<char*> args;
    // The strings are borrowed from argv, which must outlive the exec; execv needs the null entry
    // that follows.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(program.c_str(), args.data());
    // Reached only when execv failed, with errno telling why.
    return error("cannot start " + program + ": " + std::strerror(errno));
}

void reap_inherited_children() {
    const pid_t self = ::getpid();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit entries are processes; "self" and the like are skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...; the name in parentheses may hold anything.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        long ppid = 0;
        if (!(rest >> state >> ppid) || ppid != self) continue;
        g_child_watch_add(static_cast<GPid>(std::stol(name)), [](GPid pid, gint, gpointer) { g_spawn_close_pid(pid); },
                          nullptr);
    }
}

}  // namespace orvik::linux_shell
