// The summon key on GNOME, where no client may take a key: a custom keyboard
// shortcut of GNOME's own (Settings → Keyboard → Custom Shortcuts) that runs
// `orvik-ai --trigger`, written through GSettings, only when the user agreed.
#pragma once

#include <string>

#include "base/result.hpp"

namespace orvik::linux_shell {

// GNOME's key text of the shortcut: Ctrl+J.
inline constexpr const char* kGnomeSummonBinding = "<Control>j";

class GnomeCustomShortcut {
public:
    // `command` is what the shortcut runs ("/usr/bin/orvik-ai --trigger").
    explicit GnomeCustomShortcut(std::string command) : command_(std::move(command)) {}
    // Whether GNOME's shortcut settings are installed here.
    bool available() const;
    // Whether our shortcut is in GNOME's list.
    bool present() const;
    // Adds it (or updates ours to Ctrl+J and this command).
    Status add() const;
    // Takes it out of GNOME's list and forgets its settings.
    Status remove() const;

private:
    std::string command_;
};

// The settings path of our custom shortcut.
std::string gnome_shortcut_path();

}  // namespace orvik::linux_shell
