// Where the program keeps its files.
#pragma once

#include <filesystem>
#include <string>

namespace orvik::shell {

// $XDG_DATA_HOME/<app id>, else ~/.local/share/<app id>.
std::filesystem::path data_dir(const std::string& app_id);
// <data dir>/logs
std::filesystem::path log_dir(const std::string& app_id);
// $XDG_CONFIG_HOME, else ~/.config
std::filesystem::path config_home();

}  // namespace orvik::shell
