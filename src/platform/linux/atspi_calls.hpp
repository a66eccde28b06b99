// Every AT-SPI request goes through here: counted (a capture's cost is its
// number of round trips) and skipped for an application that stopped
// answering, so one hung application costs one timeout, not one per call.
#pragma once

#include <atspi/atspi.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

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

// The per-call timeout (atspi_set_timeout) and the threshold that marks an
// application silent.
inline constexpr std::chrono::milliseconds kCallTimeout{200};
inline constexpr std::chrono::milliseconds kSilentThreshold{150};
inline constexpr std::chrono::seconds kSilentFor{5};

void count_atspi_call();

// Runs `call` unless the application is silent; a call that runs into the
// timeout marks it silent for a while. Answers `fallback` when skipped.
template <class F, class R>
R atspi_call(AppLink& app, R fallback, F&& call) {
    if (app.silent()) return fallback;
    count_atspi_call();
    auto start = std::chrono::steady_clock::now();
    R r = call();
    if (std::chrono::steady_clock::now() - start >= kSilentThreshold)
        app.quiet_until = std::chrono::steady_clock::now() + kSilentFor;
    return r;
}

}  // namespace orvik::platform::linux_atspi
