// The summon shortcut: shows the panel next to what the user is working on,
// or hides it and gives the focus back.
#pragma once

#include "main/app_state.hpp"
#include "platform/capture.hpp"
#include "platform/desktop.hpp"
#include "shell/app_handle.hpp"
#include "shell/global_shortcut.hpp"

namespace orvik {

void on_summon_shortcut(shell::AppHandle& app, AppState& state, platform::Desktop& desktop,
                        const shell::ShortcutEvent& event);

// The `app_focused` payload, members in the order the page expects.
Json app_focused_payload(const platform::CaptureResult& capture);

}  // namespace orvik
