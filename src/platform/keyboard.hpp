// Synthetic key chords posted to the window with the keyboard focus.
#pragma once

#include "base/result.hpp"
#include "platform/key_chords.hpp"

namespace orvik::platform {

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
};

}  // namespace orvik::platform
