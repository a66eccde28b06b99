// Whether the user's Sway configuration already binds a key combination in
// the default mode, so that a binding of ours would take it from them.
#pragma once

#include <string_view>

namespace orvik::platform::sway {

// `combo` as Sway writes it ("Ctrl+j"). Variables (`set $mod Mod4`) are
// expanded, modifier aliases and letter case compared as Sway does;
// `bindcode` lines and included files are not read.
bool config_binds(std::string_view config, std::string_view combo);

}  // namespace orvik::platform::sway
