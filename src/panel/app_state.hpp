// The panel's state: two cells, each behind its own lock. Where both are
// held, the visible flag is taken first. Only the Panel takes these locks.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/capture.hpp"

namespace orvik {

struct AppState {
    std::mutex visible_lock;
    bool visible = false;  // guarded by visible_lock
    // The summon the panel shows may still insert its answer, once. Guarded by visible_lock.
    bool insert_allowed = false;
    // Shown again after the application took no paste: the answer may be typed
    // there instead, once. Guarded by visible_lock.
    bool typing_offered = false;

    std::mutex previous_app_lock;
    std::optional<std::string> previous_app;  // guarded by previous_app_lock
    // What the last summon with Accessibility found; its window is where an
    // insertion must land. Guarded by previous_app_lock.
    std::optional<platform::CaptureResult> last_capture;

    std::optional<std::string> copy_previous_app() {
        std::lock_guard g(previous_app_lock);
        return previous_app;
    }
};

}  // namespace orvik
