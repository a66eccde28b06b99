// Points and rectangles in logical points of the global screen space:
// origin at the top-left of the primary display, y growing downwards.
#pragma once

namespace orvik::platform {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
};

}  // namespace orvik::platform
