/*
 * Reads the user's key-chord file and records a "type instead" choice in it. read_user_key_chords
 * reads at most 64 KiB plus one byte and rejects deep nesting before parsing. It returns null,
 * with a stderr line, for anything that is not a JSON object. set_type_instead reads through it,
 * so a file that reading would ignore is never overwritten, and it writes the edited object back
 * with an atomic write.
 */
#include "main/user_key_chords.hpp"

#include <fstream>
#include <iterator>
#include <string>

#include "base/json_depth.hpp"
#include "base/ascii_lower.hpp"
#include "base/stderr_line.hpp"
#include "shell/atomic_file.hpp"

namespace orvik {
namespace {

constexpr std::size_t kLargestFile = 64 * 1024;

Json ignored(const std::filesystem::path& file, const std::string& why) {
    stderr_line("Ignoring the key chords in " + file.string() + ": ", why);
    return Json();
}

}  // namespace

Json read_user_key_chords(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Json();  // no file: the built-in chords
    std::string text;
    // One byte past the limit is read so that a file of exactly 64 KiB passes, while any longer
    // file shows up as kLargestFile + 1 bytes.
    text.resize(kLargestFile + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kLargestFile) return ignored(file, "the file is larger than 64 KiB");
    // Checked on the raw text, so the parser never sees input nested past the limit.
    if (json_nested_deeper_than(text)) return ignored(file, "it nests too deep");
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return ignored(file, "it is not JSON");
    if (!parsed.is_object()) return ignored(file, "it is not a JSON object");
    return parsed;
}

Status set_type_instead(const std::filesystem::path& file, const std::string& app_name) {
    Json chords = Json::object();
    if (std::filesystem::exists(file)) {
        chords = read_user_key_chords(file);
        if (!chords.is_object())
            return error(file.filename().string() + " is not a JSON object of key chords; it was left as it is");
    }
    std::string key = app_name;
    // An existing spelling is reused. With "Slack" in the file and app_name "slack", the "Slack"
    // entry is updated and no second one is added. If several spellings match, the last one
    // iterated wins.
    for (auto it = chords.begin(); it != chords.end(); ++it)
        if (ascii_lower(it.key()) == ascii_lower(app_name)) key = it.key();
    Json& entry = chords[key];
    // A plain text is the paste chord alone.
    if (entry.is_string()) entry = Json{{"paste", entry}};
    // A number, array, null or newly created key becomes an empty object so that "type" can be set
    // on it.
    if (!entry.is_object()) entry = Json::object();
    entry["type"] = true;
    std::error_code ec;
    // A failure here is not reported; the atomic write below reports it.
    std::filesystem::create_directories(file.parent_path(), ec);
    return shell::write_file_atomically(file, chords.dump(2) + "\n");
}

}  // namespace orvik
