// resize_image on a 4000 x 3000 RGB image (to 2000 x 1500), from PNG bytes.
#include <benchmark/benchmark.h>

#include "base/base64.hpp"
#include "platform/image_resize.hpp"
#include "support/test_images.hpp"

namespace {

// Built once and kept for the process, so PNG encoding never falls inside a timed loop.
const std::string& large_png() {
    // Smooth gradients with a fine pattern: closer to a screenshot than noise.
    static const std::string png = orvik::testing::make_png(
        4000, 3000, orvik::testing::PngColour::Rgb, 8, [](int x, int y, int c) -> std::uint16_t {
            // A diagonal ramp scaled by channel plus a 16-step XOR pattern, masked to 0..255: x =
            // 8, y = 6, c = 0 gives (2 + 2) * 1 + (14 & 15) = 18.
            return static_cast<std::uint16_t>(((x / 4 + y / 3) * (c + 1) + ((x ^ y) & 15)) & 255);
        });
    return png;
}

void BM_ResizeImageBytes_4000x3000(benchmark::State& state) {
    const std::string& png = large_png();
    for (auto _ : state) {
        auto out = orvik::platform::resize_image_bytes(png);
        // A failed resize stops the benchmark with its error text rather than timing failures.
        if (!out) state.SkipWithError(out.error().c_str());
        benchmark::DoNotOptimize(out);
    }
}
// Wall time is reported, with CPU time summed over all of the process's threads beside it.
BENCHMARK(BM_ResizeImageBytes_4000x3000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ResizeImageBase64_4000x3000(benchmark::State& state) {
    // Encoded once outside the loop; each iteration hands resize_image the text, not the bytes.
    const std::string text = orvik::base64_encode(large_png());
    for (auto _ : state) {
        auto out = orvik::platform::resize_image(text);
        if (!out) state.SkipWithError(out.error().c_str());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ResizeImageBase64_4000x3000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
