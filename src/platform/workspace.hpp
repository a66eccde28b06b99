// The application that currently has the user's attention.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvik::platform {

struct FrontmostApp {
    std::int32_t pid = 0;
    // nullopt when the name cannot be read.
    std::optional<std::string> name;
    // The window with the keyboard focus (decimal, as the capture names
    // windows); empty when the backend cannot tell.
    std::string window_id;
};

class Workspace {
public:
    virtual ~Workspace() = default;
    // nullopt when no application is in front.
    virtual std::optional<FrontmostApp> frontmost_application() = 0;
    // Whether the process drives terminals of its own (it holds a pseudo-terminal
    // master): Control+C there interrupts a job, whatever the app is called.
    virtual bool runs_terminal(std::int32_t pid) = 0;
};

}  // namespace orvik::platform
