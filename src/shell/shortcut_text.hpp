// A shortcut as the user reads and writes it ("Ctrl+Alt+K"), and which ones
// may be taken from every application.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/global_shortcut.hpp"

namespace orvik::shell {

// "Ctrl+Alt+K": modifiers in the order Ctrl, Alt, Shift, Super, then the key.
std::string shortcut_text(const Shortcut& shortcut);

// Reads shortcut_text's form (modifier names in any order and case); refuses
// a combination that would take ordinary typing from every application.
Result<Shortcut> parse_shortcut(std::string_view text);

}  // namespace orvik::shell
