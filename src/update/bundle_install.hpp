// The first install from a downloaded bundle: the unpacked tree the program runs from
// becomes <root>/<version>, and `current` points at it.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace orvik::update {

// A release bundle's tree holds bin/orvik-ai and share/ and nothing else at its top, so
// a program run from /usr or from a prefix like ~/.local is never copied as a bundle.
Status check_bundle_tree(const std::filesystem::path& tree);

// Copies `tree` into a folder beside the versions, moves it to <root>/<version> and
// switches `current`. Running from <root>/<version> itself only switches `current`.
// On failure nothing new is left under <root> and `current` is as it was.
Status install_bundle_tree(const std::filesystem::path& tree, const std::filesystem::path& root,
                           const std::string& version);

}  // namespace orvik::update
