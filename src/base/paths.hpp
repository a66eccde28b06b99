// Where the program keeps its files, per user.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace orvik {

// $XDG_DATA_HOME/<app id>, else ~/.local/share/<app id>.
std::filesystem::path data_dir(const std::string& app_id);
// <data dir>/logs
std::filesystem::path log_dir(const std::string& app_id);
// ~/.local/lib/orvik-ai: the per-user install, one folder per version and `current`.
std::filesystem::path install_root();
// $XDG_CONFIG_HOME, else ~/.config
std::filesystem::path config_home();

// Creates the folder and its missing parents, private to the user.
Status make_private_folder(const std::string& path);

}  // namespace orvik
