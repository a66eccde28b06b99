// Activation through osascript, for the macOS backend. The name reaches the
// script as an item of `argv`, so no name can change the script.
#pragma once

#include "platform/app_activator.hpp"
#include "platform/process_runner.hpp"

namespace orvik::platform::macos {

class OsascriptActivator final : public AppActivator {
public:
    explicit OsascriptActivator(ProcessRunner& runner) : runner_(runner) {}
    Status activate(std::string_view name) override;
    // osascript reaches applications, not windows: the application is activated.
    Status activate_window(std::string_view, std::string_view name) override { return activate(name); }

private:
    ProcessRunner& runner_;
};

}  // namespace orvik::platform::macos
