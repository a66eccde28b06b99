// The GLib main loop as a place to hand results back to, and a small pool of
// worker threads for the work that must not hold it up.
#pragma once

#include <functional>

#include "base/json.hpp"
#include "base/result.hpp"
#include "commands/command_table.hpp"

namespace orvik {

// Runs `fn` on the main loop at its next idle turn; callable from any thread.
void post_to_main_loop(std::function<void()> fn);

// Runs `work` on a worker (two at most; more wait their turn) and `done` with
// its result on the main loop. A throw from `work` becomes an error result.
void run_on_worker(std::function<Result<Json>()> work, Reply done);

}  // namespace orvik
