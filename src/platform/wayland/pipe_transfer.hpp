// Bytes through a pipe without blocking the main loop: the way Wayland
// clients hand selections to each other.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/unique_fd.hpp"

namespace orvik::platform::wayland {

// Reads until the writer closes its end; nullopt when the read fails or the
// writer has not finished within `limit`.
void read_to_end(UniqueFd fd, std::chrono::milliseconds limit, std::function<void(std::optional<std::string>)> done);

// Writes all of `bytes` and closes; a reader that goes away or stops reading
// for `limit` ends the transfer.
void write_all(UniqueFd fd, std::shared_ptr<const std::string> bytes,
               std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

}  // namespace orvik::platform::wayland
