/*
 * Keeps screenshot file handling inside one folder. take_screenshot_file checks that a path's
 * parent resolves to that folder, opens the file name relative to a descriptor of the folder
 * without following links, reads at most max_bytes and then unlinks it. create_screenshot_file
 * removes any old entry and creates the name exclusively, and sweep_screenshots_folder unlinks
 * every non-directory entry it finds. Each one works through a directory descriptor with openat or
 * unlinkat, so the name that was checked is the name that is used.
 */
#include "platform/screenshot_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/unique_fd.hpp"

namespace orvik::platform {
namespace {

constexpr const char* kNotOurs = "Only a screenshot that the program wrote can be read";

// Gives an empty string when realpath fails, as for a folder that does not exist; callers treat
// the empty result as a mismatch.
std::string resolved(const std::string& path) {
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// Must be called right after the failing call, before anything else can change errno.
Error system_error() { return error(std::strerror(errno)); }

}  // namespace

std::string screenshots_folder(const std::string& data_folder) { return data_folder + "/screenshots"; }

Result<std::string> take_screenshot_file(const std::string& path, const std::string& folder, std::size_t max_bytes) {
    // A path without a slash has no parent to compare, so it is refused. For
    // "/d/screenshots/a.png" the name is "a.png", and "/d/screenshots" must resolve to the same
    // place as `folder`.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return error(kNotOurs);
    const std::string name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return error(kNotOurs);
    const std::string home = resolved(folder);
    // A slash at index 0 means the parent is the root directory.
    if (home.empty() || resolved(slash == 0 ? "/" : path.substr(0, slash)) != home) return error(kNotOurs);

    // The folder is opened by its resolved path, and the file is then opened relative to this
    // descriptor rather than by the caller's path.
    UniqueFd dir(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0) return system_error();
    // Non-blocking, so that a FIFO put in its place cannot hold the caller.
    UniqueFd file(::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // O_NOFOLLOW makes openat fail with ELOOP when the last component is a symbolic link; that
    // case is reported as kNotOurs.
    if (file.get() < 0) return errno == ELOOP ? error(kNotOurs) : system_error();
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return system_error();
    // Checked on the opened descriptor rather than on the name, so the file that was checked is
    // the file that is read.
    if (!S_ISREG(st.st_mode)) return error(kNotOurs);
    // The size from fstat is only a first check; the loop below counts the bytes again because the
    // file can grow while it is read.
    if (static_cast<unsigned long long>(st.st_size) > max_bytes) return error("The screenshot file is too large");

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[1 << 16];
    for (;;) {
        ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return system_error();
        }
        if (got == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
        if (bytes.size() > max_bytes) return error("The screenshot file is too large");
    }
    ::unlinkat(dir.get(), name.c_str(), 0);
    return bytes;
}

Result<int> create_screenshot_file(const std::string& folder, const std::string& name) {
    // A name with a slash, or "." or "..", could reach outside `folder`.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return error("Invalid screenshot file name");
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0) return error("Failed to open " + folder + ": " + std::strerror(errno));
    // Unlinking removes a link itself, never what it points to.
    if (::unlinkat(dir.get(), name.c_str(), 0) != 0 && errno != ENOENT)
        return error("Failed to replace " + folder + "/" + name + ": " + std::strerror(errno));
    // O_EXCL with O_CREAT fails if anything, a link included, appears at the name after the
    // unlink. The returned descriptor belongs to the caller, who must close it.
    int fd = ::openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return error("Failed to create " + folder + "/" + name + ": " + std::strerror(errno));
    return fd;
}

void sweep_screenshots_folder(const std::string& folder) {
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) return;
    // On success fdopendir takes over dfd and closedir closes it; dfd is closed here by hand only
    // when fdopendir fails.
    DIR* dir = ::fdopendir(dfd);
    if (dir == nullptr) {
        ::close(dfd);
        return;
    }
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        ::unlinkat(dfd, e->d_name, 0);  // sub-folders are not ours and stay
    }
    ::closedir(dir);
}

}  // namespace orvik::platform
