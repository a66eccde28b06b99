// Where /api/presets reads its list: a JSON file, read again at every request so
// edits show without a restart, or the built-in sample.
#pragma once

#include <optional>
#include <string>

#include "base/json.hpp"
#include "base/result.hpp"

namespace orvik::devservice {

class PresetsSource {
public:
    PresetsSource() = default;
    explicit PresetsSource(std::optional<std::string> file) : file_(std::move(file)) {}

    // The answer body: {"presets": [...]}. The file holds that object or a bare array.
    Result<Json> load() const;
    std::string description() const;

private:
    std::optional<std::string> file_;
};

// Parses a preset list text into the answer body, or says what is wrong with it.
Result<Json> parse_presets(const std::string& text);

}  // namespace orvik::devservice
