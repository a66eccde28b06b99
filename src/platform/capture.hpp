// What the summon shortcut learns about the application the user works in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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
};

// Never fails: every failed platform call falls back to a smaller result.
CaptureResult capture(Desktop& desktop);

bool is_editable_text_element(Element& element);

}  // namespace orvik::platform
