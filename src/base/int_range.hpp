// Numbers from outside (page arguments, accessibility extents) become integers
// only after a range check: converting a double outside the target's range,
// such as 1e300, is undefined behaviour.
#pragma once

#include <optional>

namespace orvik {

// `v` as an int when it lies within [min, max] (NaN never does); the fraction is dropped.
inline std::optional<int> int_within(double v, int min, int max) {
    if (!(v >= static_cast<double>(min) && v <= static_cast<double>(max))) return std::nullopt;
    return static_cast<int>(v);
}

// X11 keeps window coordinates and sizes in 16 bits.
inline constexpr int kMaxWindowExtent = 32767;
inline constexpr int kMinWindowCoordinate = -32768;

}  // namespace orvik
