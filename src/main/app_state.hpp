// The shared panel state: two cells, each behind its own lock. Where both are
// held, the visible flag is taken first.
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
    // The window the last capture chose (app_focused's window_id): the one window a page may screenshot.
    std::string last_capture_window;  // guarded by previous_app_lock

    std::optional<std::string> copy_previous_app() {
        std::lock_guard g(previous_app_lock);
        return previous_app;
    }
    std::string copy_last_capture_window() {
        std::lock_guard g(previous_app_lock);
        return last_capture_window;
    }
};

}  // namespace orvik
