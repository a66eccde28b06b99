// The window, theme and content-protection commands.
#pragma once

#include <string>

#include "shell/command_context.hpp"

namespace orvik {

Status resize_window(CommandContext& ctx, double width, double height);
// Stores the preference and tells every window.
Status set_theme_preference(CommandContext& ctx, std::string theme);
Status set_content_protection(CommandContext& ctx, bool enabled);
Status close_welcome_window(CommandContext& ctx);
Status open_settings_window(CommandContext& ctx);
Status hide_settings_window(CommandContext& ctx);

}  // namespace orvik
