// The program's clock: waits really wait.
#pragma once

#include "platform/clock.hpp"

namespace orvik::platform {

class RealClock final : public Clock {
public:
    void sleep_for(std::chrono::milliseconds duration) override;
};

}  // namespace orvik::platform
