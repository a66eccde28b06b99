#pragma once

#include <string>
#include <vector>

#include "base/result.hpp"

namespace orvik::linux_shell {
// Starts a program directly (no shell) and does not wait for it.
Status run_detached(const std::vector<std::string>& argv);
}  // namespace orvik::linux_shell
