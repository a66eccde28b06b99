// The user's preset shortcuts, kept beside the summon shortcut in shortcuts.json
// (a file only the native layer writes): by the preset's id, the keys, whether
// the preset answers in the panel instead of replacing the selection, and the
// preset's name when it was set (to say which preset holds a shortcut).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "shell/global_shortcut.hpp"
#include "shell/store.hpp"

namespace orvik::shell {

inline constexpr std::string_view kPresetShortcutsKey = "presets";

struct PresetShortcut {
    std::string id;
    std::string name;
    Shortcut shortcut;
    bool quick_question = false;
    bool operator==(const PresetShortcut&) const = default;
};

// The stored entries in id order; one that cannot be read is left out (said on stderr).
Result<std::vector<PresetShortcut>> stored_preset_shortcuts(Store& store);
Status store_preset_shortcuts(Store& store, const std::vector<PresetShortcut>& presets);

// {"id", "name", "shortcut", "mode"} as the pages read it.
Json preset_shortcut_json(const PresetShortcut& preset);

}  // namespace orvik::shell
