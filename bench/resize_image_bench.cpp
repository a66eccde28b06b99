// resize_image on a 4000 x 3000 RGB image (to 2000 x 1500), from PNG bytes, and
// the `vips` command-line tool doing the same on the same image written to a
// file, in the same run (bench/resize_vs_vips.py prints the ratio).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/base64.hpp"
#include "platform/image_resize.hpp"
#include "support/test_images.hpp"

namespace {

const std::string& large_png() {
    // Smooth gradients with a fine pattern: closer to a screenshot than noise.
    static const std::string png = orvik::testing::make_png(
        4000, 3000, orvik::testing::PngColour::Rgb, 8, [](int x, int y, int c) -> std::uint16_t {
            return static_cast<std::uint16_t>(((x / 4 + y / 3) * (c + 1) + ((x ^ y) & 15)) & 255);
        });
    return png;
}

void BM_ResizeImageBytes_4000x3000(benchmark::State& state) {
    const std::string& png = large_png();
    for (auto _ : state) {
        auto out = orvik::platform::resize_image_bytes(png);
        if (!out) state.SkipWithError(out.error().c_str());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ResizeImageBytes_4000x3000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ResizeImageBase64_4000x3000(benchmark::State& state) {
    const std::string text = orvik::base64_encode(large_png());
    for (auto _ : state) {
        auto out = orvik::platform::resize_image(text);
        if (!out) state.SkipWithError(out.error().c_str());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ResizeImageBase64_4000x3000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The same work as resize_image_bytes: Lanczos-3 reduce to half on each axis,
// PNG out with compression 1, every filter, metadata stripped.
void BM_VipsCommandLine_4000x3000(benchmark::State& state) {
    char dir[] = "/tmp/orvik-vips-XXXXXX";
    if (!::mkdtemp(dir)) return state.SkipWithError("no temporary folder");
    const std::string in = std::string(dir) + "/in.png", out = std::string(dir) + "/out.png";
    std::ofstream(in, std::ios::binary) << large_png();
    const std::string command = "vips reduce " + in + " '" + out +
                                "[compression=1,filter=all,strip]' 2 2 --kernel lanczos3";
    for (auto _ : state) {
        const int status = std::system(command.c_str());
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the vips command failed (is libvips-tools installed?)");
            break;
        }
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    ::rmdir(dir);
}
BENCHMARK(BM_VipsCommandLine_4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
