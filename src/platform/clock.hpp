// Waits go through here: real in the program, recorded and instant in tests.
#pragma once

#include <chrono>
#include <functional>

namespace orvik::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Blocks the calling thread; never on the main loop.
    virtual void sleep_for(std::chrono::milliseconds duration) = 0;
    // Runs `fn` on the main loop once `delay` has passed; returns at once.
    virtual void after(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
};

}  // namespace orvik::platform
