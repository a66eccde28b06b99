/*
 * Turns a preset list text into the {"presets": [...]} answer body and loads that text from the
 * configured file or from the built-in sample. PresetsSource::load reads the file on every call
 * and passes its bytes to parse_presets, putting the file name in front of any parse error.
 * description names the same source for the presets page.
 */
#include "presets_source.hpp"

#include <fstream>
#include <sstream>

#include "sample_presets.hpp"

namespace orvik::devservice {

Result<Json> parse_presets(const std::string& text) {
    // With a null callback and exceptions turned off, bad input gives a discarded value instead of
    // throwing, and the next line checks for that.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) return error("it is not valid JSON");
    // A bare array is wrapped and returned at once, so the per-preset checks below apply only to
    // the object form.
    if (doc.is_array()) return Json{{"presets", std::move(doc)}};
    if (!doc.is_object() || !doc.contains("presets") || !doc["presets"].is_array())
        return error("it needs an object with a \"presets\" array, or an array");
    // Each preset needs an id that is a string or a number, and a name and prompt that are
    // strings; the first preset that fails rejects the whole list.
    for (const auto& p : doc["presets"]) {
        if (!p.is_object() || !p.contains("id") || !(p["id"].is_string() || p["id"].is_number()) ||
            !p.contains("name") || !p["name"].is_string() || !p.contains("prompt") || !p["prompt"].is_string())
            return error("each preset needs an \"id\" (string or number), a \"name\" and a \"prompt\" (strings)");
    }
    return doc;
}

Result<Json> PresetsSource::load() const {
    // With no file, the built-in sample goes through the same parser and is held to the same
    // shape.
    if (!file_) return parse_presets(std::string(sample_presets_text()));
    std::ifstream in(*file_, std::ios::binary);
    if (!in) return error("Cannot read the presets file " + *file_);
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = parse_presets(text.str());
    // Parse errors are prefixed with the file name so the 500 answer and the presets page say
    // which file to fix.
    if (!parsed) return error("The presets file " + *file_ + " is not usable: " + parsed.error());
    return parsed;
}

std::string PresetsSource::description() const {
    return file_ ? "the file " + *file_ : "the built-in sample list";
}

}  // namespace orvik::devservice
