// Pasting text into the application the panel was summoned from.
#pragma once

#include <string_view>

#include "base/result.hpp"
#include "main/app_state.hpp"
#include "platform/desktop.hpp"
#include "shell/app_handle.hpp"
#include "shell/window.hpp"

namespace orvik::platform {

// Hides the calling window, puts `text` on the clipboard, re-activates the
// previous application, pastes, and puts the user's clipboard back. Holds the
// caller for at least 450 ms: the target needs the time to take the focus and
// to read the clipboard before it is restored.
Status insert_text(shell::Window& caller, shell::AppHandle& app, AppState& state, Desktop& desktop,
                   std::string_view text);

}  // namespace orvik::platform
