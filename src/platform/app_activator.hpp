// Brings an application to the front by its name. The name is data: it is
// matched, or passed as an argument, never spliced into a script.
#pragma once

#include <string_view>

#include "base/result.hpp"

namespace orvik::platform {

class AppActivator {
public:
    virtual ~AppActivator() = default;
    // Error texts: "Failed to execute osascript: " + system error when the
    // activator cannot run, or "Failed to activate app " + name + ": " + detail.
    virtual Status activate(std::string_view name) = 0;
};

}  // namespace orvik::platform
