// External programs run directly with posix_spawn: no shell, the search path
// and environment of this process, pipes for the three standard streams.
#pragma once

#include <chrono>

#include "platform/process_runner.hpp"

namespace orvik::platform::linux_x11 {

class PosixProcessRunner final : public ProcessRunner {
public:
    // A program still running after `limit` is killed and the run fails: the
    // caller runs on the main loop and must not hang (xclip -o waits forever
    // for a selection owner that does not answer).
    explicit PosixProcessRunner(std::chrono::milliseconds limit = std::chrono::milliseconds(3000));
    Result<ProcessOutput> run(const ProcessRequest& request) override;

private:
    std::chrono::milliseconds limit_;
};

}  // namespace orvik::platform::linux_x11
