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

    std::optional<std::string> copy_previous_app() {
        std::lock_guard g(previous_app_lock);
        return previous_app;
    }
};

}  // namespace orvik
