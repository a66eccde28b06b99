#pragma once

#include <optional>

#include "platform/geometry.hpp"

namespace orvik::platform {

class Pointer {
public:
    virtual ~Pointer() = default;
    // Global screen position in logical points; nullopt when it cannot be read.
    virtual std::optional<Point> location() = 0;
};

}  // namespace orvik::platform
