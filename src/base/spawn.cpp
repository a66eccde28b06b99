/*
 * Starts a program directly, without a shell, and leaves a detached thread waiting on it, so the
 * caller never blocks.
 */
#include "base/spawn.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include <fmt/format.h>

extern char** environ;

namespace orvik {

Status spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) return Error{"nothing to run"};
    std::vector<char*> args;
    // The strings in argv outlive the call, so their buffers serve as the argument vector, ended
    // by the null that exec requires.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns its error number instead of setting errno, hence strerror(e).
    if (int e = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ); e != 0)
        return Error{fmt::format("cannot run {}: {}", argv[0], std::strerror(e))};
    // Reap it in the background so it leaves no zombie.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return {};
}

}  // namespace orvik
