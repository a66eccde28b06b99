// Putting a verified release in place in the per-user layout:
//   <root>/<version>/   one folder per installed version (the bundle's install tree)
//   <root>/current      a relative link to the running version, switched atomically
// The archive is unpacked into a temporary folder beside the versions and moved into
// place only when every entry was written; any failure leaves `current` as it was.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace orvik::update {

// Unpacks a tar archive (zstd, or uncompressed) into `into`, which must exist and be empty.
// Refuses absolute names, `..`, devices, fifos and links that point outside `into`.
Status unpack_release(const std::filesystem::path& archive, const std::filesystem::path& into);

// Unpacks into <root>/<version> (checking it holds bin/orvik-ai) and points `current` at it.
Status install_release(const std::filesystem::path& archive, const std::filesystem::path& root,
                       const std::string& version);

// Points <root>/current at <root>/<version> with one rename.
Status switch_current(const std::filesystem::path& root, const std::string& version);

}  // namespace orvik::update
