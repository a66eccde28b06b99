// The summon shortcut on a Wayland desktop, where no client may grab keys:
// on Sway a binding of ours over its IPC; elsewhere, or where the user's
// Sway configuration holds Ctrl+J, the user is told once how to bind
// `orvik-ai --trigger`. Never fails: a missing shortcut does not stop the start.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/application.hpp"

namespace orvik {

class WaylandSummonKey {
public:
    WaylandSummonKey();
    ~WaylandSummonKey();
    Status register_key(const shell::Shortcut& shortcut, shell::ShortcutHandler handler);

private:
    struct Binding;
    std::unique_ptr<Binding> binding_;
};

}  // namespace orvik
