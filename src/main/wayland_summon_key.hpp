// The summon shortcut on a Wayland desktop, where no client may grab keys:
// on Sway a binding of ours over its IPC; elsewhere, or where the user's
// Sway configuration holds Ctrl+J, the user is told once how to bind
// `orvik-ai --trigger`. Never fails: a missing shortcut does not stop the start.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/application.hpp"

namespace orvik {

class WaylandSummonKey {
public:
    WaylandSummonKey();
    ~WaylandSummonKey();
    Status register_key(const shell::Shortcut& shortcut, shell::ShortcutHandler handler);
    // Why Ctrl+J was not taken and how to bind `orvik-ai --trigger` instead, for
    // the pages to say; nullopt where it was taken or the desktop was never asked.
    const std::optional<std::string>& refusal() const { return refusal_; }

private:
    // Says at start why Ctrl+J was not taken, and keeps it for the pages.
    void refuse(const std::string& why, const std::string& how_to);
    struct Binding;
    std::unique_ptr<Binding> binding_;
    std::optional<std::string> refusal_;
};

}  // namespace orvik
