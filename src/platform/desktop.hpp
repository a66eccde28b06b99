// Every desktop service the algorithms use, handed in as one parameter. The
// program fills it from its backend; unit tests from the simulated desktop.
#pragma once

#include "platform/accessibility.hpp"
#include "platform/app_activator.hpp"
#include "platform/clipboard.hpp"
#include "platform/clock.hpp"
#include "platform/keyboard.hpp"
#include "platform/permission_service.hpp"
#include "platform/pointer.hpp"
#include "platform/process_runner.hpp"
#include "platform/window_list.hpp"
#include "platform/workspace.hpp"

namespace orvik::platform {

struct Desktop {
    WindowList& windows;
    Workspace& workspace;
    Accessibility& accessibility;
    Pointer& pointer;
    Keyboard& keyboard;
    Clipboard& clipboard;
    ProcessRunner& processes;
    AppActivator& activator;
    PermissionService& permissions;
    Clock& clock;
};

}  // namespace orvik::platform
