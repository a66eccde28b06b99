// Every AT-SPI request goes through here: counted (a capture's cost is its
// number of round trips) and skipped for an application that stopped
// answering, so one hung application costs one timeout, not one per call.
#pragma once

#include <atspi/atspi.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace orvik::platform::linux_atspi {

// The calls made since the program started.
std::uint64_t atspi_call_count();

// One application on the accessibility bus, shared by the elements inside it.
struct AppLink {
    std::string bus_name;
    std::chrono::steady_clock::time_point quiet_until{};
    bool silent() const { return std::chrono::steady_clock::now() < quiet_until; }
};
using AppLinkRef = std::shared_ptr<AppLink>;

// The per-call timeout (atspi_set_timeout) and the threshold past which a
// call that got no answer marks the application silent.
inline constexpr std::chrono::milliseconds kCallTimeout{200};
inline constexpr std::chrono::milliseconds kSilentThreshold{150};
// Long enough to cover the rest of one capture; the next summon asks again.
inline constexpr std::chrono::seconds kSilentFor{1};

void count_atspi_call();

template <class R>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Whether a call's result is an answer rather than its fallback.
template <class R>
bool answered(const R& r, const R& fallback) {
    if constexpr (IsOptional<R>::value)
        return r.has_value();
    else
        return !(r == fallback);
}

// Runs `call` unless the application is silent; a call that runs into the
// timeout without an answer marks it silent for a while. A slow answer does
// not: a busy browser can take a few hundred milliseconds over one call and
// then answer the next at once. Answers `fallback` when skipped.
template <class F, class R>
R atspi_call(AppLink& app, R fallback, F&& call) {
    if (app.silent()) return fallback;
    count_atspi_call();
    auto start = std::chrono::steady_clock::now();
    R r = call();
    if (std::chrono::steady_clock::now() - start >= kSilentThreshold && !answered(r, fallback))
        app.quiet_until = std::chrono::steady_clock::now() + kSilentFor;
    return r;
}

}  // namespace orvik::platform::linux_atspi
