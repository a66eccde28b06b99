// Brings a window back to the keyboard focus on Sway: `[con_id=N] focus`
// over its IPC, by the container id the capture recorded. An application
// named only is looked up in the layout tree first, so no name ever goes
// into a command.
#pragma once

#include <cstdint>
#include <string>

#include "platform/app_activator.hpp"

namespace orvik::platform::sway {

class SwayActivator final : public AppActivator {
public:
    explicit SwayActivator(std::string socket_path) : socket_(std::move(socket_path)) {}
    Status activate(std::string_view name) override;
    Status activate_window(std::string_view window_id, std::string_view name) override;

private:
    Status focus(std::int64_t con_id, std::string_view name);
    std::string socket_;
};

// The layout the user types in now, by its index in the keyboard's keymap:
// the first keyboard's, as Sway's get_inputs says; 0 when it does not.
std::uint32_t active_keyboard_layout(const std::string& socket_path);

}  // namespace orvik::platform::sway
