// Synthetic key chords posted to the window with the keyboard focus.
#pragma once

#include <chrono>

#include "base/result.hpp"
#include "platform/key_chords.hpp"
#include "platform/typed_text.hpp"

namespace orvik::platform {

// What typing one character did.
struct Keystroke {
    // Zero: the character was typed. Otherwise nothing was pressed: a spare key
    // was mapped to the character just now, and applications take a new
    // mapping only a while after they hear of it (a press sent at once is read
    // with the old one and lost). Type the same character again after this long;
    // waiting on a timer keeps the caller's loop free meanwhile.
    std::chrono::milliseconds press_after{0};
};

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // The error text says which part could not be made ("Failed to create
    // event source", "Failed to create key down event", "Failed to create key
    // up event"); nothing is posted then.
    virtual Status post_chord(const KeyChord& chord) = 0;
    // Whether the user still holds a key other than a modifier (the summon
    // key, say): a chord sent meanwhile would mix with it. Callers wait for
    // the release on timers; `post_chord` itself waits only as a last resort.
    virtual bool keys_held() = 0;

    // Typing, for applications that take no paste. Whether this keyboard can
    // type any character at all; where not, `type_character` answers
    // kTypingUnavailable.
    virtual bool can_type() { return false; }
    // Types one character ('\n' is Return, '\t' Tab) with the key of the active
    // layout that makes it, else with a spare key lent that character.
    virtual Result<Keystroke> type_character(char32_t) { return error(std::string(kTypingUnavailable)); }
    // Gives the spare keys back, empty as they were, once the application has
    // read the keys typed with them.
    virtual void end_typing() {}
};

}  // namespace orvik::platform
