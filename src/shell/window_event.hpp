#pragma once

namespace orvik::shell {

enum class WindowEvent { FocusGained, FocusLost, CloseRequested, Moved, Resized, Other };

// What a window-event handler tells the shell about a close request.
enum class CloseDecision { Allow, Prevent };

}  // namespace orvik::shell
