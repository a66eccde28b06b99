/*
 * Tells whether a process holds a pseudo-terminal multiplexer open by reading each link under
 * /proc/<pid>/fd; a directory that cannot be read gives an empty loop through the error code, and
 * so false.
 */
#include "platform/linux/process_terminals.hpp"

#include <unistd.h>

#include <string_view>

namespace orvik::platform::linux_proc {

bool holds_pty_master(std::int32_t pid, const std::filesystem::path& proc) {
    if (pid <= 0) return false;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator(proc / std::to_string(pid) / "fd", ec)) {
        char target[64];
        const ssize_t n = ::readlink(fd.path().c_str(), target, sizeof target);
        // A link that fills the 64-byte buffer may be cut off, so it is skipped; readlink adds no
        // terminating null.
        if (n <= 0 || n == static_cast<ssize_t>(sizeof target)) continue;
        // Inside a container's own devpts the multiplexer is /dev/pts/ptmx.
        const std::string_view t(target, static_cast<size_t>(n));
        if (t == "/dev/ptmx" || t == "/dev/pts/ptmx") return true;
    }
    return false;
}

}  // namespace orvik::platform::linux_proc
