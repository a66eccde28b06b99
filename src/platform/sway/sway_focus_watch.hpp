// Sway's window focus changes as they happen (IPC `window` events). A layer
// surface keeps the keyboard while the user activates another window, so
// the panel learns it has been left from these, not from its own focus.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "platform/sway/sway_event_stream.hpp"

namespace orvik::platform::sway {

class SwayFocusWatch {
public:
    // `focused` runs on the GLib main loop after each focus change.
    static Result<std::unique_ptr<SwayFocusWatch>> start(const std::string& socket_path, std::function<void()> focused);
    SwayFocusWatch(const SwayFocusWatch&) = delete;
    SwayFocusWatch& operator=(const SwayFocusWatch&) = delete;

private:
    explicit SwayFocusWatch(std::unique_ptr<SwayEventStream> events) : events_(std::move(events)) {}

    std::unique_ptr<SwayEventStream> events_;
};

}  // namespace orvik::platform::sway
