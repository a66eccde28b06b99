// The checks every install into the per-user layout (see release_install.hpp)
// starts with. Error texts begin with `context`: "update: " for a release,
// nothing for a bundle.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvik::update {

// `version` names one folder (a plain version, never a path) and `root`
// exists, created if needed.
Status prepare_version_root(const std::filesystem::path& root, const std::string& version, std::string_view context);

// The version `<root>/current` points at, when it names one.
std::optional<std::string> current_version(const std::filesystem::path& root);

// Removes what an interrupted download or unpack left beside the versions
// (`.download-*`, `.incoming-*`) once untouched for `min_age`, so that an
// install still writing in another process keeps its files. Answers how many
// were removed.
int remove_leftovers(const std::filesystem::path& root, std::chrono::seconds min_age);

}  // namespace orvik::update
