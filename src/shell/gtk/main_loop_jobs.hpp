// The GLib main loop as a place to hand results back to, and a small pool of
// worker threads for the work that must not hold it up.
#pragma once

#include <functional>

#include "base/json.hpp"
#include "base/result.hpp"
#include "bridge/reply.hpp"

namespace orvik {

// Runs `fn` on the main loop at its next idle turn; callable from any thread.
void post_to_main_loop(std::function<void()> fn);

// Runs `work` on a worker (two at most; more wait their turn, in order) and
// then `done` on the main loop. `work` must not throw.
void run_off_main_loop(std::function<void()> work, std::function<void()> done);

// The same for a command's work: a throw from `work` becomes an error result.
void run_on_worker(std::function<Result<Json>()> work, Reply done);

}  // namespace orvik
