// The application in front as the accessibility tree tells it: the one whose
// window has the ACTIVE state. On a Wayland compositor that tells clients
// nothing about other windows (GNOME's mutter) it is the only witness; no
// window position comes with it, and window ids are the process's id.
#pragma once

#include "platform/window_list.hpp"
#include "platform/workspace.hpp"

namespace orvik::platform::linux_atspi {

class AtspiActiveWindow final : public Workspace, public WindowList {
public:
    std::optional<FrontmostApp> frontmost_application() override;
    bool runs_terminal(std::int32_t pid) override;
    // The active window alone, without bounds.
    std::vector<WindowEntry> on_screen_windows() override;
};

}  // namespace orvik::platform::linux_atspi
