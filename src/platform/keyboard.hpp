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
};

}  // namespace orvik::platform
