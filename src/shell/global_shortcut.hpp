// The system-wide summon shortcut as the shell delivers it.
#pragma once

namespace orvik::shell {

enum class Modifier { Command };  // Command on macOS, Control elsewhere

struct Shortcut {
    Modifier modifier = Modifier::Command;
    char key = 'J';
    bool operator==(const Shortcut&) const = default;
};

enum class KeyState { Pressed, Released };

struct ShortcutEvent {
    Shortcut shortcut;
    KeyState state = KeyState::Pressed;
};

inline constexpr Shortcut kSummonShortcut{};

}  // namespace orvik::shell
