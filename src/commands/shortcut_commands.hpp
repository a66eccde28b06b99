// The summon shortcut as Settings shows and changes it.
#pragma once

#include <string>

#include "shell/command_context.hpp"

namespace orvik {

// The shortcut in use, as text ("Ctrl+J").
Result<std::string> summon_shortcut(CommandContext& ctx);
// Takes the new shortcut (before the old one is let go), keeps it for the next
// start and tells every window (`summon_shortcut_changed`); answers its text.
Result<std::string> set_summon_shortcut(CommandContext& ctx, const std::string& text);

}  // namespace orvik
