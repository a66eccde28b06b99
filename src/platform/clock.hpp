// Waits go through here: real in the program, recorded and instant in tests.
#pragma once

#include <chrono>

namespace orvik::platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

}  // namespace orvik::platform
