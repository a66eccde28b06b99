// The size a resized image gets: at most 2000 on its longer side, at least
// 768 on its shorter side after a reduction.
#pragma once

namespace orvik::platform {

struct ImageSize {
    int width = 0;
    int height = 0;
    bool operator==(const ImageSize&) const = default;
};

inline constexpr int kSmallImageSide = 512;
inline constexpr int kLargestSide = 2000;
inline constexpr int kSmallestShorterSide = 768;

// Answers the input size when the image keeps its size. Below 512 on either
// side the image is already within its bound (the longer side, at least 512)
// and is never enlarged. The aspect arithmetic is 32-bit float, as the sizes
// this answers must match to the pixel.
ImageSize resized_size(int width, int height);

}  // namespace orvik::platform
