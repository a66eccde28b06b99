/*
 * Pastes text into the previously active application through the clipboard, keeping the user's
 * clipboard across the paste.
 */
#include "platform/insertion.hpp"

#include <chrono>
#include <mutex>

#include "base/stderr_line.hpp"
#include "platform/activation.hpp"

namespace orvik::platform {
namespace {

using namespace std::chrono_literals;

Status insertion_failure(std::string text) {
    stderr_line("Text insertion failed: ", text);
    return error(std::move(text));
}

}  // namespace

Status insert_text(shell::Window& caller, shell::AppHandle& app, AppState& state, Desktop& d, std::string_view text) {
    if (Status s = caller.hide(); !s) return s;
    {
        // The flag and the window_hidden event change together while visible_lock is held.
        std::lock_guard g(state.visible_lock);
        state.visible = false;
        if (Status s = app.emit("window_hidden", nullptr); !s) return s;
    }
    std::optional<std::string> previous = state.copy_previous_app();

    d.clock.sleep_for(50ms);
    auto saved = d.clipboard.read();
    // An early return here or after a failed paste skips the restore, so the clipboard keeps the
    // inserted text.
    if (Status s = d.clipboard.write(text); !s) return insertion_failure(s.error());
    d.clock.sleep_for(100ms);

    (void)restore_focus(d, previous);
    d.clock.sleep_for(200ms);

    if (Status s = d.keyboard.post_paste_chord(); !s) return insertion_failure("Native paste failed: " + s.error());
    d.clock.sleep_for(100ms);

    // With no saved content there is nothing to put back; failures of this write and of
    // restore_focus are ignored.
    if (saved) (void)d.clipboard.write(*saved);
    return {};
}

}  // namespace orvik::platform
