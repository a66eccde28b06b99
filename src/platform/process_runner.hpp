// Runs an external program directly (no shell) and waits for it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace orvik::platform {

struct ProcessRequest {
    std::string program;  // looked up on the process's search path
    std::vector<std::string> args;
    // Written to the program's standard input, which is then closed. nullopt:
    // standard input is not connected.
    std::optional<std::string> input;
    // Off for programs that leave a child holding their output open (xclip -i
    // keeps serving the selection); the output then goes nowhere.
    bool capture_output = true;
};

struct ProcessOutput {
    int exit_status = 0;  // the exit code; 128 + signal number when killed
    std::string out;      // raw bytes of standard output
    std::string err;      // raw bytes of standard error
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Fails with the system's error text when the program cannot be started,
    // its input cannot be written or it cannot be waited for.
    virtual Result<ProcessOutput> run(const ProcessRequest& request) = 0;
};

}  // namespace orvik::platform
