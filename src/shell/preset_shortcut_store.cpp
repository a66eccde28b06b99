/*
 * Converts preset shortcuts between the store's "presets" object, keyed by preset id, and
 * PresetShortcut values. Reading parses each member separately and skips bad ones with a stderr
 * note. Writing rebuilds the whole object from the given list, so presets missing from the list
 * are dropped from the store.
 */
#include "shell/preset_shortcut_store.hpp"

#include "base/stderr_line.hpp"
#include "shell/shortcut_text.hpp"

namespace orvik::shell {
namespace {

constexpr std::string_view kQuickQuestion = "quick-question";
constexpr std::string_view kInsert = "insert";

Result<PresetShortcut> entry(const std::string& id, const Json& value) {
    if (!value.is_object()) return Error{"not an object"};
    auto keys = value.find("shortcut");
    if (keys == value.end() || !keys->is_string()) return Error{"no shortcut text"};
    auto shortcut = parse_shortcut(keys->get<std::string>());
    if (!shortcut) return shortcut.take_error();
    PresetShortcut p{id, {}, *shortcut, false};
    // The name is optional and stays empty when absent or not text.
    if (auto name = value.find("name"); name != value.end() && name->is_string()) p.name = name->get<std::string>();
    // Any mode other than the string "quick-question" reads as insert, as does a missing mode.
    if (auto mode = value.find("mode"); mode != value.end()) p.quick_question = *mode == kQuickQuestion;
    return p;
}

}  // namespace

Result<std::vector<PresetShortcut>> stored_preset_shortcuts(Store& store) {
    auto stored = store.get(kPresetShortcutsKey);
    if (!stored) return stored.take_error();
    std::vector<PresetShortcut> out;
    // Nothing stored, or something that is not an object, reads as no presets; only a failed store
    // read is an error.
    if (!stored->has_value() || !(*stored)->is_object()) return out;
    for (auto it = (*stored)->begin(); it != (*stored)->end(); ++it) {
        auto p = entry(it.key(), it.value());
        if (p) out.push_back(std::move(*p));
        else stderr_line("Ignoring the stored shortcut of preset " + it.key() + ": ", p.error());
    }
    return out;
}

Status store_preset_shortcuts(Store& store, const std::vector<PresetShortcut>& presets) {
    Json all = Json::object();
    // Entries sharing an id overwrite one another, so the last in the list is kept.
    for (const PresetShortcut& p : presets)
        all[p.id] = Json{{"name", p.name},
                         {"shortcut", shortcut_text(p.shortcut)},
                         {"mode", std::string(p.quick_question ? kQuickQuestion : kInsert)}};
    return store.set(kPresetShortcutsKey, std::move(all));
}

Json preset_shortcut_json(const PresetShortcut& p) {
    return Json{{"id", p.id},
                {"name", p.name},
                {"shortcut", shortcut_text(p.shortcut)},
                {"mode", std::string(p.quick_question ? kQuickQuestion : kInsert)}};
}

}  // namespace orvik::shell
