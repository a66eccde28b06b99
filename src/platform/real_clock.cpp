/*
 * A Clock whose sleep_for blocks the calling thread for the full duration.
 */
#include "platform/real_clock.hpp"

#include <thread>

namespace orvik::platform {

void RealClock::sleep_for(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace orvik::platform
