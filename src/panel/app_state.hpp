// The panel's state: two cells, each behind its own lock. Where both are
// held, the visible flag is taken first. Only the Panel takes these locks.
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace orvik {

struct AppState {
    std::mutex visible_lock;
    bool visible = false;  // guarded by visible_lock

    std::mutex previous_app_lock;
    std::optional<std::string> previous_app;  // guarded by previous_app_lock
    // The window the panel was summoned from (decimal id, empty when none was
    // chosen): where an insertion must land. Guarded by previous_app_lock.
    std::string previous_window;

    std::optional<std::string> copy_previous_app() {
        std::lock_guard g(previous_app_lock);
        return previous_app;
    }
};

}  // namespace orvik
