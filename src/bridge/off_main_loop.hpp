// Work too slow for the main loop (image decoding and encoding): `work` runs
// elsewhere and `done` gets its result back on the main loop.
#pragma once

#include <functional>

#include "base/json.hpp"
#include "base/result.hpp"
#include "bridge/reply.hpp"

namespace orvik {

using OffMainLoop = std::function<void(std::function<Result<Json>()> work, Reply done)>;

// For tests and tools without a loop: the work runs at once, on the caller's thread.
inline void run_in_place(std::function<Result<Json>()> work, Reply done) { done(work()); }

}  // namespace orvik
