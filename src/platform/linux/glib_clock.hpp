// The program's clock: `after` is a GLib timeout on the main context, so a
// wait never holds the main loop.
#pragma once

#include "platform/clock.hpp"

namespace orvik::platform::linux_x11 {

class GlibClock final : public Clock {
public:
    void sleep_for(std::chrono::milliseconds duration) override;
    void after(std::chrono::milliseconds delay, std::function<void()> fn) override;
};

}  // namespace orvik::platform::linux_x11
