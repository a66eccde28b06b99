// AT-SPI on Wayland answers extents relative to the app's window surface,
// whatever coordinate type is asked for; this puts every rectangle an element
// answers on the global layout, by the origin of the app's window. Where the
// compositor does not say where the window is, an element answers no
// rectangle at all: one relative to an unknown place would put the panel
// anywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/accessibility.hpp"

namespace orvik::platform::sway {

// The origin of the surface of `pid`'s window (its focused one when it has
// the focus); nullopt when the compositor does not know it.
using SurfaceOrigin = std::function<std::optional<Point>(std::int32_t pid)>;

class SurfaceOriginAccessibility final : public Accessibility {
public:
    SurfaceOriginAccessibility(Accessibility& inner, SurfaceOrigin origin_of, std::function<std::int32_t()> focused_pid)
        : inner_(inner), origin_of_(std::move(origin_of)), focused_pid_(std::move(focused_pid)) {}
    ElementRef application(std::int32_t pid) override;
    ElementRef system_wide() override;

private:
    Accessibility& inner_;
    SurfaceOrigin origin_of_;
    std::function<std::int32_t()> focused_pid_;
};

// `element` with its rectangles (and those of the elements it hands out)
// moved by `origin`, or without any when there is none. A rectangle at (0, 0)
// stays there: that is how apps say they do not know where it is.
ElementRef moved_by(ElementRef element, std::optional<Point> origin);

}  // namespace orvik::platform::sway
