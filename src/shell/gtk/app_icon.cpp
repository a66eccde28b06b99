/*
 * Finds the icon theme folder that holds the app's icons and makes it the source of the default
 * window icon.
 */
#include "shell/gtk/app_icon.hpp"

#include <gtk/gtk.h>

namespace orvik::gtk {
namespace {

bool holds_icons(const std::filesystem::path& root, const std::string& app_id) {
    std::error_code ec;
    // Both the scalable and the symbolic SVG must exist; if either is missing, or the check itself
    // fails, this root is passed over.
    return std::filesystem::exists(root / "hicolor" / "scalable" / "apps" / (app_id + ".svg"), ec) &&
           std::filesystem::exists(root / "hicolor" / "symbolic" / "apps" / (app_id + "-symbolic.svg"), ec);
}

}  // namespace

std::string app_icon_theme_root(const std::filesystem::path& binary, const std::string& app_id,
                                const std::string& build_tree_root) {
    // For a binary at /usr/bin/app, this is /usr/share/icons.
    const std::filesystem::path installed = binary.parent_path().parent_path() / "share" / "icons";
    if (holds_icons(installed, app_id)) return installed.lexically_normal().string();
    if (!build_tree_root.empty() && holds_icons(build_tree_root, app_id)) return build_tree_root;
    return {};
}

void use_app_icon(const std::string& app_id, const std::string& theme_root) {
    // With an empty root only the name is set, so the icon shows only if a theme already on the
    // search path holds it.
    if (!theme_root.empty()) gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), theme_root.c_str());
    gtk_window_set_default_icon_name(app_id.c_str());
}

}  // namespace orvik::gtk
