// The caller of a command as the shell knows it: the window whose page sent
// the call (never taken from the page itself) and the application around it.
#pragma once

#include "bridge/command_table.hpp"
#include "shell/app_handle.hpp"
#include "shell/window.hpp"

namespace orvik {

struct CommandContext {
    shell::Window& caller;
    shell::AppHandle& app;
};

}  // namespace orvik
