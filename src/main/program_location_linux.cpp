/*
 * Finds the running binary through /proc/self/exe, falling back to argv[0] when the link cannot be
 * read. The entry binary is <root>/current/bin/orvik-ai for a per-user install; otherwise it is
 * the running binary itself.
 */
#include "main/program_location.hpp"

#include <unistd.h>

#include "base/paths.hpp"

namespace orvik {
namespace {

std::string self_path(const char* argv0) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return std::string(buf, static_cast<size_t>(n));
    return argv0;
}

}  // namespace

ProgramLocation locate_program(const char* argv0) {
    ProgramLocation l;
    l.running_binary = self_path(argv0);
    l.install_root = install_root();
    l.per_user = runs_from_version_folder(l.running_binary, l.install_root);
    l.entry_binary = l.per_user ? (l.install_root / "current" / "bin" / "orvik-ai").string() : l.running_binary;
    return l;
}

}  // namespace orvik
