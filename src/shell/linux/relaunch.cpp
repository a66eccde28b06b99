#include "shell/linux/relaunch.hpp"

#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvik::linux_shell {

Status relaunch_into(const std::string& program, const std::vector<std::string>& argv) {
    if (::access(program.c_str(), X_OK) != 0)
        return error("cannot start " + program + ": " + std::strerror(errno));
    // The X connection, the grab of the shortcut and the D-Bus names go with the old image.
    ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(program.c_str(), args.data());
    return error("cannot start " + program + ": " + std::strerror(errno));
}

}  // namespace orvik::linux_shell
