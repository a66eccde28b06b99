// Runs a job on a short-lived thread with an 8 MiB stack and waits for it.
#pragma once

#include <functional>

#include "base/result.hpp"

namespace orvik {
inline constexpr std::size_t kConfigThreadStack = 8u << 20;
Status run_on_config_thread(const std::function<void()>& job);
}  // namespace orvik
