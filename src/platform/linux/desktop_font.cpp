#include "platform/linux/desktop_font.hpp"

#include <gtk/gtk.h>

#include "base/gobject_ref.hpp"
#include "base/handle.hpp"

namespace orvik::platform::linux_x11 {
namespace {

constexpr double kPointsPerInch = 72;
constexpr double kDefaultDpi = 96;
// A line is a little higher than the font's size: its ascent, descent and gap.
constexpr double kLineSpacing = 1.25;

}  // namespace

std::optional<double> desktop_line_height() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return std::nullopt;
    GCharPtr name;
    gint xft_dpi = -1;  // 1024ths of a dot per inch; -1: the default
    g_object_get(settings, "gtk-font-name", name.out(), "gtk-xft-dpi", &xft_dpi, nullptr);
    if (!name) return std::nullopt;
    Handle<PangoFontDescription, pango_font_description_free> font(pango_font_description_from_string(name.get()));
    if (!font) return std::nullopt;
    const double size = double(pango_font_description_get_size(font.get())) / PANGO_SCALE;
    const bool absolute = pango_font_description_get_size_is_absolute(font.get());
    if (size <= 0) return std::nullopt;
    const double dpi = xft_dpi > 0 ? xft_dpi / 1024.0 : kDefaultDpi;
    return (absolute ? size : size * dpi / kPointsPerInch) * kLineSpacing;
}

}  // namespace orvik::platform::linux_x11
