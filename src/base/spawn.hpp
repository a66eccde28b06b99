// Starting a program that outlives the call: the URL opener, the navigation
// policy's links, the desktop's settings panels.
#pragma once

#include <string>
#include <vector>

#include "base/result.hpp"

namespace orvik {
// Runs argv[0] (searched on PATH) with these arguments, directly, without a
// shell, and does not wait for it; it is reaped in the background.
Status spawn_detached(const std::vector<std::string>& argv);
}  // namespace orvik
