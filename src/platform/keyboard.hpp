// Synthetic key chords posted to the frontmost application: Command+C / +V on
// macOS, Control+C / +V on Linux.
#pragma once

#include "base/result.hpp"

namespace orvik::platform {

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // The error text says which part could not be made ("Failed to create
    // event source", "Failed to create key down event", "Failed to create key
    // up event"); nothing is posted then.
    virtual Status post_copy_chord() = 0;
    virtual Status post_paste_chord() = 0;
};

}  // namespace orvik::platform
