#pragma once

#include <string>
#include <vector>

#include "base/result.hpp"

namespace orvik::linux_shell {
// Replaces this process with `program` (same pid, so no second instance ever runs);
// every descriptor closes on the way. Answers only on failure.
Status relaunch_into(const std::string& program, const std::vector<std::string>& argv);
}  // namespace orvik::linux_shell
