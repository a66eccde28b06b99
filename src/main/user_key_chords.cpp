#include "main/user_key_chords.hpp"

#include <fstream>
#include <iterator>
#include <string>

#include "base/json_depth.hpp"
#include "base/stderr_line.hpp"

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
    text.resize(kLargestFile + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kLargestFile) return ignored(file, "the file is larger than 64 KiB");
    if (json_nested_deeper_than(text)) return ignored(file, "it nests too deep");
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return ignored(file, "it is not JSON");
    if (!parsed.is_object()) return ignored(file, "it is not a JSON object");
    return parsed;
}

}  // namespace orvik
