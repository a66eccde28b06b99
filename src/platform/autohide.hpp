// Hides the prompt panel when the user moves on to a third application.
#pragma once

#include "main/app_state.hpp"
#include "platform/desktop.hpp"
#include "shell/app_handle.hpp"
#include "shell/window_event.hpp"

namespace orvik {

// Attached to the `main` window; acts on focus loss only.
void on_main_window_event(shell::AppHandle& app, AppState& state, platform::Desktop& desktop, shell::WindowEvent event);

}  // namespace orvik
