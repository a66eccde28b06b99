/*
 * Replaces a file by writing its full content to a sibling temp file, flushing it to disk, then
 * renaming it over the target; it also reads a file whole. Each failure after the temp file is
 * opened unlinks the temp file, and each error text names the path and the errno message.
 */
#include "shell/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "base/unique_fd.hpp"

namespace orvik::shell {
namespace {

Error errno_error(std::string_view what, const std::filesystem::path& p) {
    return Error{fmt::format("{} {}: {}", what, p.string(), std::strerror(errno))};
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& target, std::string_view content) {
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return Error{fmt::format("cannot create {}: {}", target.parent_path().string(), ec.message())};

    std::filesystem::path tmp = target;
    // A target "settings.json" written by process 4242 uses "settings.json.tmp-4242".
    tmp += fmt::format(".tmp-{}", ::getpid());
    {
        // Mode 0600 gives the owner alone access to the new file, and O_TRUNC empties a temp file
        // of the same name left from an earlier failure.
        UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (fd.get() < 0) return errno_error("cannot create", tmp);
        const char* p = content.data();
        size_t left = content.size();
        while (left > 0) {
            // write may take fewer bytes than asked, so the loop advances by n until nothing is
            // left, and EINTR retries the same chunk.
            ssize_t n = ::write(fd.get(), p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                Error e = errno_error("cannot write", tmp);
                ::unlink(tmp.c_str());
                return e;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        // release() hands the descriptor to close so UniqueFd does not close it again; the fsync
        // makes the content durable before the name points at it.
        if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
            Error e = errno_error("cannot flush", tmp);
            ::unlink(tmp.c_str());
            return e;
        }
    }
    // The temp file sits in the target's folder, so both are on one filesystem and rename swaps
    // the name in one step.
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        Error e = errno_error("cannot replace", target);
        ::unlink(tmp.c_str());
        return e;
    }
    // Syncing the folder makes the rename itself durable; a failure here is not reported, since
    // the new content is already in place.
    UniqueFd dir(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return {};
}

Result<std::string> read_whole_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return errno_error("cannot open", file);
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return errno_error("cannot read", file);
    return s.str();
}

}  // namespace orvik::shell
