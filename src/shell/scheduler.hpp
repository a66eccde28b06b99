// Runs a callback later on the main loop. The store's debounce uses it, so
// tests can drive time by hand.
#pragma once

#include <chrono>
#include <functional>

namespace orvik::shell {

class Scheduler {
public:
    virtual ~Scheduler() = default;
    using Token = unsigned long;
    virtual Token schedule(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
    virtual void cancel(Token token) = 0;
};

}  // namespace orvik::shell
