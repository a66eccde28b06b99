// The user's own copy and paste chords per application: `keychords.json`
// beside the settings store, a file only the user edits (the pages write the
// store, so the keys sent into other applications never come from there).
#pragma once

#include <filesystem>

#include "base/json.hpp"
#include "base/result.hpp"

namespace orvik {

inline constexpr const char* kUserKeyChordsFile = "keychords.json";

// The file's JSON, read afresh at each call so an edit counts at the next
// summon; null when it is missing, too large or not JSON (said on stderr).
Json read_user_key_chords(const std::filesystem::path& file);

// Records the user's "type instead of paste" for `app_name` (under the name the
// file already has for it, compared without case), keeping every other entry
// and member. A file that cannot be read as an object is left alone.
Status set_type_instead(const std::filesystem::path& file, const std::string& app_name);

}  // namespace orvik
