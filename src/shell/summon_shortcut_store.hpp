// Where the user's summon shortcut is kept: a file of its own that only the
// native layer writes (pages reach it through the shortcut commands, which check it).
#pragma once

#include <string_view>

#include "base/result.hpp"
#include "shell/global_shortcut.hpp"
#include "shell/store.hpp"

namespace orvik::shell {

inline constexpr std::string_view kShortcutsFile = "shortcuts.json";
inline constexpr std::string_view kSummonShortcutKey = "summon";

// The stored shortcut; the default when none is stored; an error for one that cannot be read.
Result<Shortcut> stored_summon_shortcut(Store& store);
Status store_summon_shortcut(Store& store, const Shortcut& shortcut);

}  // namespace orvik::shell
