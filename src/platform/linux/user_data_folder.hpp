// The per-user data folder of the program: $XDG_DATA_HOME/<app id>, by
// default ~/.local/share/<app id>.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvik::platform::linux_x11 {

std::string user_data_folder(std::string_view app_id);

// Creates the folder and its missing parents, private to the user.
Status make_private_folder(const std::string& path);

}  // namespace orvik::platform::linux_x11
