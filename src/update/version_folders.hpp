// The checks every install into the per-user layout (see release_install.hpp)
// starts with. Error texts begin with `context`: "update: " for a release,
// nothing for a bundle.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvik::update {

// `version` names one folder (a plain version, never a path) and `root`
// exists, created if needed.
Status prepare_version_root(const std::filesystem::path& root, const std::string& version, std::string_view context);

}  // namespace orvik::update
