/*
 * Resolves the per-user folders from environment variables. XDG_DATA_HOME and XDG_CONFIG_HOME are
 * used when they hold an absolute path; otherwise folders under HOME are used, and HOME itself
 * falls back to /tmp when it is unset or empty.
 */
#include "shell/app_paths.hpp"

#include <cstdlib>

namespace orvik::shell {
namespace {

std::filesystem::path home() {
    const char* h = std::getenv("HOME");
    return (h && *h) ? std::filesystem::path(h) : std::filesystem::path("/tmp");
}

// With XDG_DATA_HOME unset or set to the relative "share", data_dir("x") gives
// $HOME/.local/share/x.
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

}  // namespace orvik::shell
