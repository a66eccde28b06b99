#pragma once

#include <string>
#include <vector>

#include "base/result.hpp"

namespace orvik::linux_shell {
// Replaces this process with `program` (same pid, so no second instance ever runs);
// every descriptor closes on the way. Answers only on failure.
Status relaunch_into(const std::string& program, const std::vector<std::string>& argv);
}  // namespace orvik::linux_shell

namespace orvik::linux_shell {
// The image a relaunch replaced leaves its children (WebKit's processes) to this one;
// they end once their connections close and are reaped here instead of lingering as
// zombies. Call before this image starts children of its own.
void reap_inherited_children();
}  // namespace orvik::linux_shell
