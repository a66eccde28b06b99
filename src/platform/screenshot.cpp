#include "platform/screenshot.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/base64.hpp"

namespace orvik::platform {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

Result<std::string> read_whole_file(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) return error(std::strerror(errno));
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        std::size_t got = std::fread(chunk, 1, sizeof chunk, f.get());
        bytes.append(chunk, got);
        if (got < sizeof chunk) {
            if (std::ferror(f.get())) return error(std::strerror(errno));
            break;
        }
    }
    return bytes;
}

}  // namespace

Result<std::string> read_screenshot_as_base64(const std::string& path) {
    auto bytes = read_whole_file(path);
    if (!bytes) return bytes.take_error();
    std::string encoded = base64_encode(*bytes);
    std::remove(path.c_str());
    return encoded;
}

}  // namespace orvik::platform
