/*
 * Enlarges an image along one axis with a Lanczos-3 kernel. make_taps computes, for each output
 * position, six source indices clamped to the image and their normalised weights. stretch applies
 * them: whole rows at a time for the vertical axis, pixel by pixel and band by band for the
 * horizontal one. It accumulates in double and writes each result back rounded and clamped to the
 * sample type. lanczos3_stretch sizes the output and chooses 8- or 16-bit samples from
 * bytes_per_sample.
 */
#include "platform/lanczos3_stretch.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace orvik::platform {
namespace {

constexpr int kTaps = 6;  // radius 3 on both sides when enlarging

// sinc(x)·sinc(x/3), written as 3·sin(πx)·sin(πx/3)/(πx)². Near zero it answers 1 so as not to
// divide by zero, and it is 0 from 3 on.
double lanczos3(double x) {
    x = std::fabs(x);
    if (x < 1e-12) return 1.0;
    if (x >= 3.0) return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

struct Tap {
    std::array<int, kTaps> index;
    std::array<double, kTaps> weight;
};

// Sample centres are aligned: output pixel i covers source (i + 0.5) * scale - 0.5.
std::vector<Tap> make_taps(int in_len, int out_len) {
    std::vector<Tap> taps(static_cast<std::size_t>(out_len));
    // With in_len 4 and out_len 8 the scale is 0.5. Output pixel 0 has centre -0.25, so first = -1
    // - 2 = -3. The indices -3..2 clamp to 0,0,0,0,1,2, at distances 2.75, 1.75, 0.75, -0.25,
    // -1.25 and -2.25.
    const double scale = static_cast<double>(in_len) / out_len;
    for (int i = 0; i < out_len; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        const int first = static_cast<int>(std::floor(centre)) - 2;
        Tap& t = taps[static_cast<std::size_t>(i)];
        double sum = 0;
        for (int k = 0; k < kTaps; ++k) {
            t.index[k] = std::clamp(first + k, 0, in_len - 1);
            t.weight[k] = lanczos3(centre - (first + k));
            sum += t.weight[k];
        }
        // Normalising makes the weights sum to 1, so a flat area keeps its value; at an edge, the
        // clamped taps repeat the edge sample.
        for (double& w : t.weight) w /= sum;
    }
    return taps;
}

// Byte buffers hold the samples; memcpy reads them without aliasing them.
template <class T>
class Samples {
public:
    explicit Samples(const std::uint8_t* p) : p_(p) {}
    Samples operator+(std::size_t n) const { return Samples(p_ + n * sizeof(T)); }
    double operator[](std::size_t i) const {
        T v;
        std::memcpy(&v, p_ + i * sizeof(T), sizeof(T));
        return v;
    }

private:
    const std::uint8_t* p_;
};

template <class T>
class SampleSink {
public:
    explicit SampleSink(std::uint8_t* p) : p_(p) {}
    SampleSink operator+(std::size_t n) const { return SampleSink(p_ + n * sizeof(T)); }
    void set(std::size_t i, double v) const {
        const double max = static_cast<double>(std::numeric_limits<T>::max());
        // Rounds to nearest, then clamps to 0..max of T, because the kernel's negative lobes can
        // overshoot near sharp edges; 262.7 written as uint8 becomes 255.
        T t = static_cast<T>(std::clamp(std::round(v), 0.0, max));
        std::memcpy(p_ + i * sizeof(T), &t, sizeof(T));
    }

private:
    std::uint8_t* p_;
};

template <class T>
void stretch(const PixelBuffer& in, PixelBuffer& out, Axis axis) {
    const Samples<T> src(in.data.data());
    const SampleSink<T> dst(out.data.data());
    const int bands = in.bands;
    // Each output row is a weighted sum of six whole source rows, accumulated in `acc` with one
    // double per sample of a row before being written.
    if (axis == Axis::Vertical) {
        const std::size_t row = static_cast<std::size_t>(in.width) * bands;
        const auto taps = make_taps(in.height, out.height);
        std::vector<double> acc(row);
        for (int y = 0; y < out.height; ++y) {
            std::fill(acc.begin(), acc.end(), 0.0);
            const Tap& t = taps[static_cast<std::size_t>(y)];
            for (int k = 0; k < kTaps; ++k) {
                const Samples<T> s = src + static_cast<std::size_t>(t.index[k]) * row;
                const double w = t.weight[k];
                for (std::size_t i = 0; i < row; ++i) acc[i] += w * s[i];
            }
            const SampleSink<T> d = dst + static_cast<std::size_t>(y) * row;
            for (std::size_t i = 0; i < row; ++i) d.set(i, acc[i]);
        }
    } else {
        const auto taps = make_taps(in.width, out.width);
        // The horizontal taps are shared by every row. The source stride uses in.width and the
        // output stride out.width, since only the width changes.
        for (int y = 0; y < in.height; ++y) {
            const Samples<T> s = src + static_cast<std::size_t>(y) * in.width * bands;
            const SampleSink<T> d = dst + static_cast<std::size_t>(y) * out.width * bands;
            for (int x = 0; x < out.width; ++x) {
                const Tap& t = taps[static_cast<std::size_t>(x)];
                for (int b = 0; b < bands; ++b) {
                    double acc = 0;
                    for (int k = 0; k < kTaps; ++k)
                        acc += t.weight[k] * s[static_cast<std::size_t>(t.index[k]) * bands + b];
                    d.set(static_cast<std::size_t>(x) * bands + b, acc);
                }
            }
        }
    }
}

}  // namespace

// The output keeps the other dimension, the band count and the sample size. Any bytes_per_sample
// other than 2 is handled as 1 byte.
PixelBuffer lanczos3_stretch(const PixelBuffer& in, Axis axis, int new_length) {
    PixelBuffer out;
    out.width = axis == Axis::Horizontal ? new_length : in.width;
    out.height = axis == Axis::Vertical ? new_length : in.height;
    out.bands = in.bands;
    out.bytes_per_sample = in.bytes_per_sample;
    out.data.resize(static_cast<std::size_t>(out.width) * out.height * out.bands * out.bytes_per_sample);
    if (in.bytes_per_sample == 2) {
        stretch<std::uint16_t>(in, out, axis);
    } else {
        stretch<std::uint8_t>(in, out, axis);
    }
    return out;
}

}  // namespace orvik::platform
