// Replacing a file so that a crash at any moment leaves the old or the new
// content, never a mix.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvik::shell {

// Writes a temp file beside `target`, fsyncs it, renames it over `target` and
// fsyncs the folder.
Status write_file_atomically(const std::filesystem::path& target, std::string_view content);

Result<std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace orvik::shell
