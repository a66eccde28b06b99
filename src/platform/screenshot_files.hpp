// The program's own screenshot files. A page names a screenshot by its path, so
// the path is only trusted as far as it leads to a regular file that sits
// directly in the screenshots folder: nothing else is read or deleted.
#pragma once

#include <cstddef>
#include <string>

#include "base/result.hpp"

namespace orvik::platform {

// Larger than any window image of an 8K screen written as PNG.
inline constexpr std::size_t kMaxScreenshotBytes = 128 * 1024 * 1024;

// `<data folder>/screenshots`.
std::string screenshots_folder(const std::string& data_folder);

// Reads and then deletes the screenshot at `path`, which must resolve to a regular
// file (not a link, FIFO or device) directly inside `folder`, of at most `max_bytes`.
Result<std::string> take_screenshot_file(const std::string& path, const std::string& folder,
                                         std::size_t max_bytes = kMaxScreenshotBytes);

// Creates `folder/name` afresh for writing, private to the user (0600): an old file of
// that name is removed first, and a link or a file that appears meanwhile is refused.
// Answers the open descriptor.
Result<int> create_screenshot_file(const std::string& folder, const std::string& name);

// Removes every file left in the folder (screenshots from an earlier run).
void sweep_screenshots_folder(const std::string& folder);

}  // namespace orvik::platform
