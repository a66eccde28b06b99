// What the summon shortcut learns about the application the user works in.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/json.hpp"
#include "platform/accessibility.hpp"
#include "platform/desktop.hpp"
#include "platform/geometry.hpp"

namespace orvik::platform {

struct CaptureResult {
    // Where the panel should appear; a point when width and height are 0.
    std::optional<Rect> anchor;
    std::string window_id;                     // decimal; empty when no window was chosen
    std::string app_name = "unknown";          // empty when the window list gave no name
    std::optional<std::string> selected_text;  // never empty when present
    std::int32_t pid = 0;                      // 0 when no window was chosen
    bool is_input_focused = false;
    // The focus is in a password field: nothing of it is read (not even its
    // selection, whose length would tell), and nothing is pasted or shot there.
    bool is_password_field = false;
};

// What the panel says where it leaves a password field alone.
inline constexpr const char* kPasswordFieldsLeftAlone = "Password fields are left alone";

// Never fails: every failed platform call falls back to a smaller result.
// `done` runs once, on the main loop (at once when nothing had to be waited
// for). Outside an input the selection comes from the primary selection when
// the captured application owns it, without a key stroke or a clipboard
// change; only otherwise through the application's copy chord and the
// clipboard, which is put back with every format it held. `user_chords` is
// the store's entry of the user's key chords.
void capture(Desktop& desktop, std::function<void(CaptureResult)> done, const Json& user_chords = Json());

bool is_editable_text_element(Element& element);

}  // namespace orvik::platform
