// Where the prompt panel goes: its left edge on the anchor's, 5 points above
// the anchor (below it when there is no room above), kept on the display.
#pragma once

#include "platform/geometry.hpp"
#include "shell/window.hpp"

namespace orvik {

// All in logical points except `display` and `panel`, which are physical
// pixels as the shell reports them, converted with the display's scale.
platform::Point place_panel(const platform::Rect& anchor, const shell::Monitor& display,
                            const shell::PhysicalSize& panel);

// Moves `panel` next to `anchor` on the display that holds the anchor and, when it
// sits above the anchor, holds its bottom edge there as its height changes. False when the
// caller should centre it instead: the display or size cannot be read
// (silently), or the move fails ("Failed to set window position: " on stderr).
bool place_panel_window(shell::Window& panel, const platform::Rect& anchor);

}  // namespace orvik
