// The summon shortcut and the presets' shortcuts as Settings shows and changes them.
#pragma once

#include <optional>
#include <string>

#include "base/json.hpp"
#include "panel/panel.hpp"
#include "shell/command_context.hpp"

namespace orvik {

// The shortcut in use, as text ("Ctrl+J").
Result<std::string> summon_shortcut(CommandContext& ctx);
// Takes the new shortcut (before the old one is let go), keeps it for the next
// start and tells every window (`summon_shortcut_changed`); answers its text.
// Keys a preset holds are refused, naming it.
Result<std::string> set_summon_shortcut(CommandContext& ctx, const std::string& text);

// The presets' shortcuts: [{"id", "name", "shortcut", "mode"}].
Result<Json> preset_shortcuts(CommandContext& ctx);
// Gives the preset `id` these keys (null: none), taken as the summon shortcut's
// are; keys the summon shortcut or another preset holds are refused, naming it.
// `mode` is "insert" or "quick-question". Keeps the list, tells every window
// (`preset_shortcuts_changed`) and answers it.
Result<Json> set_preset_shortcut(CommandContext& ctx, Panel& panel, const std::string& id, const std::string& name,
                                 const std::optional<std::string>& shortcut, const std::string& mode);
// At start: takes the kept presets' keys; those that cannot be had are said on stderr.
void register_preset_shortcuts(shell::AppHandle& app, Panel& panel);

}  // namespace orvik
