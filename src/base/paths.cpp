/*
 * Works out the per-user folders from the environment and creates private folders. home() prefers
 * $HOME, then the password database. xdg() builds on home() for an XDG variable. The public path
 * functions add an app id or a subfolder on top of those.
 */
#include "base/paths.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orvik {
namespace {

// An empty $HOME counts as unset. With no password entry either, the answer is /tmp.
std::filesystem::path home() {
    const char* h = std::getenv("HOME");
    if (h && *h) return h;
    const passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir ? std::filesystem::path(pw->pw_dir) : std::filesystem::path("/tmp");
}

std::filesystem::path xdg(const char* var, const char* fallback) {
    const char* v = std::getenv(var);
    // The XDG rules ignore relative values.
    if (v && *v == '/') return v;
    return home() / fallback;
}

}  // namespace

std::filesystem::path data_dir(const std::string& app_id) { return xdg("XDG_DATA_HOME", ".local/share") / app_id; }
std::filesystem::path log_dir(const std::string& app_id) { return data_dir(app_id) / "logs"; }
std::filesystem::path install_root() { return home() / ".local" / "lib" / "orvik-ai"; }
std::filesystem::path config_home() { return xdg("XDG_CONFIG_HOME", ".config"); }

Status make_private_folder(const std::string& path) {
    // Creates each prefix that ends just before a '/', then the whole path: for "/a/b" that is
    // "/a", then "/a/b". Starting at 1 skips the root's own slash, and a part that already exists
    // (EEXIST) is passed over.
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return error("Failed to create " + part + ": " + std::strerror(errno));
    }
    struct stat st {};
    // The final stat refuses a path that exists as something other than a folder, which mkdir's
    // EEXIST let through.
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return error("Not a folder: " + path);
    return {};
}

}  // namespace orvik
