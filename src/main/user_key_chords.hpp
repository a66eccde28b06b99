// The user's own copy and paste chords per application: `keychords.json`
// beside the settings store, a file only the user edits (the pages write the
// store, so the keys sent into other applications never come from there).
#pragma once

#include <filesystem>

#include "base/json.hpp"

namespace orvik {

inline constexpr const char* kUserKeyChordsFile = "keychords.json";

// The file's JSON, read afresh at each call so an edit counts at the next
// summon; null when it is missing, too large or not JSON (said on stderr).
Json read_user_key_chords(const std::filesystem::path& file);

}  // namespace orvik
