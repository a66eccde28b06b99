// The running shell as the startup hook sees it: the application handle plus
// attaching window-event handlers and registering the global shortcut.
#pragma once

#include <functional>
#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/global_shortcut.hpp"
#include "shell/window_event.hpp"

namespace orvik::shell {

using WindowEventHandler = std::function<CloseDecision(WindowEvent)>;
using ShortcutHandler = std::function<void(const ShortcutEvent&)>;

class Application : public AppHandle {
public:
    virtual Status set_window_event_handler(std::string_view label, WindowEventHandler handler) = 0;
    // Fails when the system refuses the shortcut (another client holds it).
    virtual Status register_global_shortcut(const Shortcut& shortcut, ShortcutHandler handler) = 0;
};

}  // namespace orvik::shell
