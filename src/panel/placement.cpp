#include "panel/placement.hpp"

#include <cmath>

#include "base/stderr_line.hpp"

namespace orvik {
namespace {

constexpr double kGap = 5;

}  // namespace

platform::Point place_panel(const platform::Rect& anchor, const shell::Monitor& display,
                            const shell::PhysicalSize& panel) {
    const double s = display.scale;
    const double w = panel.width / s, h = panel.height / s;
    const double left = display.x / s, top = display.y / s;
    const double dw = display.width / s, dh = display.height / s;

    // fmax/fmin take the number when the other side is NaN.
    const double x0 = std::fmax(anchor.x, left);
    const double x = x0 + w > left + dw ? left + dw - w : x0;

    const double above = anchor.y - h - kGap;
    const double y0 = top <= above ? above : anchor.y + anchor.height + kGap;
    const double y = std::fmin(top + dh - h, std::fmax(top, y0));
    return {x, y};
}

bool place_panel_window(shell::Window& panel, const platform::Rect& anchor) {
    // The display of the anchor, not the one the panel was last shown on: on two
    // displays the panel must come to the selection.
    auto display = panel.monitor_at(anchor.x, anchor.y);
    if (!display || !display->has_value()) return false;
    // A display without a usable scale cannot be converted to points.
    if (!((*display)->scale > 0) || !std::isfinite((*display)->scale)) return false;
    auto size = panel.outer_size();
    if (!size) return false;
    const platform::Point p = place_panel(anchor, **display, *size);
    if (Status s = panel.set_position(p.x, p.y); !s) {
        stderr_line("Failed to set window position: ", s.error());
        return false;
    }
    // The edge that faces the anchor stays as the answer grows or the panel
    // shrinks back: above the anchor that is the bottom edge (X11 would keep
    // the top one and let the panel grow down over the selection).
    const double bottom = p.y + (*size).height / (*display)->scale;
    if (bottom <= anchor.y) (void)panel.keep_bottom_edge(bottom);
    return true;
}

}  // namespace orvik
