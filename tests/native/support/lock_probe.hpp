// Whether a mutex is held right now, asked from another thread (asking from
// the holder's own thread would be undefined).
#pragma once

#include <mutex>
#include <thread>

namespace orvik::testing {

inline bool is_locked(std::mutex& m) {
    bool locked = false;
    std::thread probe([&] {
        if (m.try_lock()) {
            m.unlock();
        } else {
            locked = true;
        }
    });
    probe.join();
    return locked;
}

}  // namespace orvik::testing
