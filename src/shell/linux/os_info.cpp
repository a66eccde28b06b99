/*
 * Builds a JSON description of the host. uname gives the architecture and the kernel release, and
 * the locale comes from the first non-empty one of LC_ALL, LC_MESSAGES and LANG. The version is
 * VERSION_ID from /etc/os-release, or the kernel release when that file or key is missing.
 */
#include "shell/linux/os_info.hpp"

#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace orvik::linux_shell {
namespace {

// "de_DE.UTF-8@euro" → "de-DE"; "C" and "POSIX" name no language.
Json locale_tag() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        // Only the first non-empty variable decides, so LC_ALL=C gives null even when LANG names a
        // language.
        if (!v || !*v) continue;
        std::string s = v;
        s = s.substr(0, s.find_first_of(".@"));
        if (s.empty() || s == "C" || s == "POSIX") return nullptr;
        for (char& c : s)
            if (c == '_') c = '-';
        return s;
    }
    return nullptr;
}

std::string os_release_version(const std::string& fallback) {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VERSION_ID=", 0) == 0) {
            std::string v = line.substr(11);
            // Quotes are stripped only when both ends have one, so VERSION_ID="22.04" gives 22.04;
            // a value left empty lets the scan go on.
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            if (!v.empty()) return v;
        }
    }
    return fallback;
}

}  // namespace

Json os_info() {
    utsname u{};
    std::string arch = "unknown", release;
    if (uname(&u) == 0) {
        arch = u.machine;
        release = u.release;
    }
    Json info = Json::object();
    info["platform"] = "linux";
    info["arch"] = arch;
    info["locale"] = locale_tag();
    info["version"] = os_release_version(release);
    return info;
}

}  // namespace orvik::linux_shell
