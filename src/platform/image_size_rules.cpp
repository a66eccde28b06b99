/*
 * Computes the size an image is resized to, keeping its aspect ratio unless that would bring the
 * shorter side below 768.
 */
#include "platform/image_size_rules.hpp"

#include <algorithm>
#include <cmath>

namespace orvik::platform {

ImageSize resized_size(int width, int height) {
    if (width < kSmallImageSide || height < kSmallImageSide) return {width, height};
    if (width <= kLargestSide && height <= kLargestSide) return {width, height};
    // For example, 4000x3000 gives a = 1.333 and {2000, 1500}, while 4000x1000 gives {2000, 768}.
    const float a = static_cast<float>(width) / static_cast<float>(height);
    const float largest = static_cast<float>(kLargestSide);
    const float shortest = static_cast<float>(kSmallestShorterSide);
    // std::round rounds halves away from zero.
    if (a >= 1.0f) return {kLargestSide, static_cast<int>(std::round(std::max(largest / a, shortest)))};
    return {static_cast<int>(std::round(std::max(a * largest, shortest))), kLargestSide};
}

}  // namespace orvik::platform
