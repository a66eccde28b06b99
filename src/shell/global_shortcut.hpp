// The system-wide summon shortcut as the shell delivers it.
#pragma once

#include <string>

namespace orvik::shell {

// Modifier keys of a shortcut, as bits. Control is Command on macOS.
enum Modifier : unsigned {
    kControl = 1u << 0,
    kAlt = 1u << 1,
    kShift = 1u << 2,
    kSuper = 1u << 3,
};

struct Shortcut {
    unsigned modifiers = kControl;
    // The key by its place on a US keyboard: "A"–"Z", "0"–"9", "F1"–"F12" or "Space".
    std::string key = "J";
    bool operator==(const Shortcut&) const = default;
};

enum class KeyState { Pressed, Released };

struct ShortcutEvent {
    Shortcut shortcut;
    KeyState state = KeyState::Pressed;
};

inline const Shortcut kSummonShortcut{};

}  // namespace orvik::shell
