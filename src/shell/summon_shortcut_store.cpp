/*
 * Stores the summon shortcut as text. Nothing stored, or null, gives the built-in kSummonShortcut;
 * stored text goes through parse_shortcut, so an unusable shortcut comes back as an error.
 */
#include "shell/summon_shortcut_store.hpp"

#include "shell/shortcut_text.hpp"

namespace orvik::shell {

Result<Shortcut> stored_summon_shortcut(Store& store) {
    auto stored = store.get(kSummonShortcutKey);
    if (!stored) return stored.take_error();
    if (!stored->has_value() || (*stored)->is_null()) return kSummonShortcut;
    if (!(*stored)->is_string()) return Error{"the stored summon shortcut is not text"};
    return parse_shortcut((*stored)->get<std::string>());
}

Status store_summon_shortcut(Store& store, const Shortcut& shortcut) {
    return store.set(kSummonShortcutKey, Json(shortcut_text(shortcut)));
}

}  // namespace orvik::shell
