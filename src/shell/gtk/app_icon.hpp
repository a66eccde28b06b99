// The application's icons: where their icon theme tree is, and the default
// window icon taken from it.
#pragma once

#include <filesystem>
#include <string>

namespace orvik::gtk {

// The icon theme root (a folder holding hicolor/) with the application's
// icons: <prefix>/share/icons beside an installed binary, else the build
// tree's. Empty when neither holds them.
std::string app_icon_theme_root(const std::filesystem::path& binary, const std::string& app_id,
                                const std::string& build_tree_root);

// Makes the icons findable by name and sets the default icon of every window.
void use_app_icon(const std::string& app_id, const std::string& theme_root);

}  // namespace orvik::gtk
