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

// Unpacks the tar archive (zstd, or uncompressed) open on `archive_fd`, from its start,
// into `into`, which must exist and be empty. The archive is read through the descriptor
// it was verified through, never again by name. Refuses absolute names, `..`, devices,
// fifos, link targets holding `..`, and any link that, followed, leaves `into`.
Status unpack_release(int archive_fd, const std::filesystem::path& into);

// Unpacks into <root>/<version> (checking it holds bin/orvik-ai) and points `current` at it.
Status install_release(int archive_fd, const std::filesystem::path& root, const std::string& version);

// Points <root>/current at <root>/<version> with one rename.
Status switch_current(const std::filesystem::path& root, const std::string& version);

}  // namespace orvik::update
