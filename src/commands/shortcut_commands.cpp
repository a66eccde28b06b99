/*
 * Reads and changes the summon shortcut and the per-preset global shortcuts kept in the shortcuts
 * file. Every change first refuses keys already held by the summon or another preset, then grabs
 * the keys in the app, and only then writes the file and emits an event so every window learns the
 * new state. A failed grab therefore leaves the file unchanged, while a failed write leaves the
 * key working until the program quits. At startup `register_preset_shortcuts` grabs each stored
 * preset again.
 */
#include "commands/shortcut_commands.hpp"

#include <algorithm>

#include "base/stderr_line.hpp"
#include "shell/preset_shortcut_store.hpp"
#include "shell/shortcut_text.hpp"
#include "shell/summon_shortcut_store.hpp"

namespace orvik {
namespace {

// The preset shortcuts' grabs are named apart from anything else the shell grabs.
std::string grab_id(const std::string& preset_id) { return "preset:" + preset_id; }

// The handler copies the preset's id and mode, so later edits to the list do not change it; the
// panel is held by reference and must outlive the grab.
std::function<void()> runs(Panel& panel, const shell::PresetShortcut& p) {
    return [&panel, id = p.id, quick = p.quick_question] { panel.run_preset(id, quick); };
}

std::string quoted(const std::string& name) { return "\u201c" + name + "\u201d"; }

// Whose the keys are among ours, other than `except_preset`'s; empty when nobody's.
std::string held_by_us(const shell::Shortcut& keys, const std::optional<shell::Shortcut>& summon,
                       const std::vector<shell::PresetShortcut>& presets, const std::string& except_preset) {
    // The summon match is checked first, so it wins over a preset with the same keys. A preset
    // with an empty name is shown by its id.
    const std::string text = shell::shortcut_text(keys);
    if (summon && *summon == keys) return text + " already opens Orvik AI";
    for (const shell::PresetShortcut& p : presets)
        if (p.id != except_preset && p.shortcut == keys)
            return text + " already runs the preset " + quoted(p.name.empty() ? p.id : p.name);
    return {};
}

Json as_json(const std::vector<shell::PresetShortcut>& presets) {
    Json list = Json::array();
    for (const shell::PresetShortcut& p : presets) list.push_back(shell::preset_shortcut_json(p));
    return list;
}

}  // namespace

// Answers the stored summon keys as text, or the store's error.
Result<std::string> summon_shortcut(CommandContext& ctx) {
    auto store = ctx.app.store(shell::kShortcutsFile);
    if (!store) return store.take_error();
    auto shortcut = shell::stored_summon_shortcut(**store);
    if (!shortcut) return shortcut.take_error();
    return shell::shortcut_text(*shortcut);
}

Result<std::string> set_summon_shortcut(CommandContext& ctx, const std::string& text) {
    auto shortcut = shell::parse_shortcut(text);
    if (!shortcut) return shortcut.take_error();
    auto store = ctx.app.store(shell::kShortcutsFile);
    if (!store) return store.take_error();
    auto presets = shell::stored_preset_shortcuts(**store);
    if (!presets) return presets.take_error();
    // No summon is passed because the summon itself is being replaced, so choosing its current
    // keys again is not a conflict; only presets are checked.
    if (std::string holder = held_by_us(*shortcut, std::nullopt, *presets, {}); !holder.empty()) return Error{holder};
    if (Status s = ctx.app.change_global_shortcut(*shortcut); !s) return s.take_error();
    const std::string written = shell::shortcut_text(*shortcut);
    // The key works from now on; a failed write only loses it at the next start, so say so.
    if (Status s = shell::store_summon_shortcut(**store, *shortcut); !s)
        return Error{written + " works until the program quits, but could not be kept: " + s.error()};
    (void)ctx.app.emit("summon_shortcut_changed", Json{{"shortcut", written}});
    return written;
}

Result<Json> preset_shortcuts(CommandContext& ctx) {
    auto store = ctx.app.store(shell::kShortcutsFile);
    if (!store) return store.take_error();
    auto presets = shell::stored_preset_shortcuts(**store);
    if (!presets) return presets.take_error();
    return as_json(*presets);
}

Result<Json> set_preset_shortcut(CommandContext& ctx, Panel& panel, const std::string& id, const std::string& name,
                                 const std::optional<std::string>& text, const std::string& mode) {
    // The id is the grab's key and the store's key, so an empty one is refused before anything is
    // touched.
    if (id.empty()) return Error{"a preset shortcut needs the preset's id"};
    if (mode != "insert" && mode != "quick-question") return Error{"the mode is \"insert\" or \"quick-question\""};
    auto store = ctx.app.store(shell::kShortcutsFile);
    if (!store) return store.take_error();
    auto presets = shell::stored_preset_shortcuts(**store);
    if (!presets) return presets.take_error();
    auto mine = std::find_if(presets->begin(), presets->end(), [&](const auto& p) { return p.id == id; });

    if (!text) {
        // Removal releases the grab even when no stored preset has this id, and it needs no keys
        // to be parsed.
        ctx.app.release_extra_shortcut(grab_id(id));
        if (mine != presets->end()) presets->erase(mine);
    } else {
        auto keys = shell::parse_shortcut(*text);
        if (!keys) return keys.take_error();
        auto summon = shell::stored_summon_shortcut(**store);
        // A summon that cannot be read counts as no summon, not as an error.
        const std::optional<shell::Shortcut> summon_keys = summon ? std::optional(*summon) : std::nullopt;
        if (std::string holder = held_by_us(*keys, summon_keys, *presets, id); !holder.empty()) return Error{holder};
        shell::PresetShortcut updated{id, name, *keys, mode == "quick-question"};
        // The grab's handler is made once per id: a change of mode alone takes a new one.
        const bool same_mode = mine != presets->end() && mine->quick_question == updated.quick_question;
        if (!same_mode) ctx.app.release_extra_shortcut(grab_id(id));
        if (Status s = ctx.app.set_extra_shortcut(grab_id(id), *keys, runs(panel, updated)); !s) {
            // The old keys stay as they were when the new ones cannot be had.
            if (!same_mode && mine != presets->end())
                (void)ctx.app.set_extra_shortcut(grab_id(id), mine->shortcut, runs(panel, *mine));
            return s.take_error();
        }
        if (mine != presets->end()) *mine = updated;
        else presets->push_back(updated);
    }
    // Sorting by id keeps the stored and answered list in one order, whatever the order of edits.
    std::sort(presets->begin(), presets->end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    // The grab has already changed when this write fails, so the error says the shortcut still
    // works for now.
    if (Status s = shell::store_preset_shortcuts(**store, *presets); !s)
        return Error{"The shortcut works until the program quits, but could not be kept: " + s.error()};
    Json list = as_json(*presets);
    (void)ctx.app.emit("preset_shortcuts_changed", Json{{"presets", list}});
    return list;
}

// Each preset is grabbed on its own, so one that fails is logged and the rest still register; an
// unreadable store registers none.
void register_preset_shortcuts(shell::AppHandle& app, Panel& panel) {
    auto store = app.store(shell::kShortcutsFile);
    if (!store) return stderr_line("The preset shortcuts cannot be read: ", store.error());
    auto presets = shell::stored_preset_shortcuts(**store);
    if (!presets) return stderr_line("The preset shortcuts cannot be read: ", presets.error());
    for (const shell::PresetShortcut& p : *presets)
        if (Status s = app.set_extra_shortcut(grab_id(p.id), p.shortcut, runs(panel, p)); !s)
            stderr_line("The shortcut of preset " + quoted(p.name.empty() ? p.id : p.name) + " is not available: ",
                        s.error());
}

}  // namespace orvik
