// The summon key on Sway: bound at run time over IPC to a `nop` carrying our
// marker, so pressing it spawns nothing and Sway reports it to us as a
// `binding` event. Never taken from a binding in the user's configuration;
// given back (unbound) when this goes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "platform/sway/sway_event_stream.hpp"
#include "platform/sway/sway_ipc.hpp"

namespace orvik::platform::sway {

inline constexpr const char* kSummonCombo = "Ctrl+j";

class SwaySummonKey {
public:
    // Errors: no Sway session, the user's configuration binds the key, Sway
    // refused the binding. `pressed` runs on the GLib main loop.
    static Result<std::unique_ptr<SwaySummonKey>> bind(const std::string& socket_path, std::function<void()> pressed);
    ~SwaySummonKey();
    SwaySummonKey(const SwaySummonKey&) = delete;
    SwaySummonKey& operator=(const SwaySummonKey&) = delete;

private:
    SwaySummonKey(SwayIpc commands, std::unique_ptr<SwayEventStream> events)
        : commands_(std::move(commands)), events_(std::move(events)) {}

    SwayIpc commands_;
    std::unique_ptr<SwayEventStream> events_;
};

// The marker our binding carries: the command Sway reports in its event.
std::string summon_command();

}  // namespace orvik::platform::sway
