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
};

class Workspace {
public:
    virtual ~Workspace() = default;
    // nullopt when no application is in front.
    virtual std::optional<FrontmostApp> frontmost_application() = 0;
};

}  // namespace orvik::platform
