// Base64 encoding of a 4K screenshot-sized buffer against memcpy of the same
// buffer, timed in the same run; each ratio is the anchor's time over the
// encoder's (1.0 would be memcpy speed in input bytes).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>

#include "base/base64.hpp"

namespace {

constexpr std::size_t kScreenshotBytes = 3840u * 2160u * 4u;  // RGBA 4K frame

const std::string& screenshot_bytes() {
    static const std::string bytes = [] {
        std::string b(kScreenshotBytes, '\0');
        std::mt19937 rng(1);
        for (char& c : b) c = static_cast<char>(rng());
        return b;
    }();
    return bytes;
}

template <class F>
double best_seconds(int rounds, F&& f) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// Into memory already touched: the encoder's own speed against memcpy.
void BM_Memcpy(benchmark::State& state) {
    const std::string& src = screenshot_bytes();
    std::string dst(src.size(), '\0');
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_Base64EncodeInto(benchmark::State& state) {
    const std::string& src = screenshot_bytes();
    std::string text(orvik::base64_encoded_size(src.size()), '\0');
    std::string dst(src.size(), '\0');
    auto encode = [&] { orvik::base64_encode_into(src, text.data()); };
    auto copy = [&] { std::memcpy(dst.data(), src.data(), src.size()); };
    for (auto _ : state) {
        encode();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
    // Best of each in the same run, so a busy neighbour skews neither side.
    state.counters["memcpy_time_over_encode_time"] = best_seconds(20, copy) / best_seconds(20, encode);
}
BENCHMARK(BM_Base64EncodeInto)->Unit(benchmark::kMillisecond);

// Into a fresh string each time, as the command answers: the page faults of
// the new allocation count on both sides.
void BM_CopyToNewString(benchmark::State& state) {
    const std::string src = screenshot_bytes().substr(0, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string copy(src);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_CopyToNewString)->Arg(8 << 20)->Arg(kScreenshotBytes)->Unit(benchmark::kMillisecond);

void BM_Base64Encode(benchmark::State& state) {
    const std::string src = screenshot_bytes().substr(0, static_cast<std::size_t>(state.range(0)));
    auto encode = [&] { benchmark::DoNotOptimize(orvik::base64_encode(src).data()); };
    auto copy = [&] { benchmark::DoNotOptimize(std::string(src).data()); };
    for (auto _ : state) encode();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
    state.counters["new_copy_time_over_encode_time"] = best_seconds(10, copy) / best_seconds(10, encode);
}
// A typical 4K screenshot PNG (8 MB) and the raw frame (33 MB). Above 32 MiB
// glibc maps each allocation afresh, so the output's page faults dominate.
BENCHMARK(BM_Base64Encode)->Arg(8 << 20)->Arg(kScreenshotBytes)->Unit(benchmark::kMillisecond);

void BM_Base64Decode(benchmark::State& state) {
    const std::string text = orvik::base64_encode(screenshot_bytes());
    for (auto _ : state) {
        auto bytes = orvik::base64_decode(text);
        benchmark::DoNotOptimize(bytes->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond);

}  // namespace
