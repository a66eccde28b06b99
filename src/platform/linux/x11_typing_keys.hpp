// The keys that type characters on X11: the key of the active layout and
// group that makes a keysym (alone or with Shift), or else a keycode the
// mapping leaves empty, lent that keysym while it is typed and emptied again.
#pragma once

#include "platform/linux/x11_headers.hpp"

#include <vector>

namespace orvik::platform::linux_x11 {

struct TypingKey {
    KeyCode code = 0;
    bool shift = false;
    // The key was mapped to its symbol just now.
    bool newly_mapped = false;
};

class X11TypingKeys {
public:
    // Reads the mapping and the active group now; Caps Lock, when on, is
    // switched off until `give_back` (a letter key would type the other case).
    explicit X11TypingKeys(Display* d);
    ~X11TypingKeys();
    X11TypingKeys(const X11TypingKeys&) = delete;
    X11TypingKeys& operator=(const X11TypingKeys&) = delete;

    // code 0: no key makes it and none is spare.
    TypingKey key_for(KeySym sym);
    // Empties every lent keycode and puts Caps Lock back.
    void give_back();

private:
    TypingKey lend(KeySym sym);

    struct Lent {
        KeyCode code;
        KeySym lower;
        KeySym upper;
    };
    Display* d_;
    XkbDescPtr xkb_ = nullptr;
    unsigned group_ = 0;
    bool caps_lock_was_on_ = false;
    std::vector<KeyCode> spare_;
    // In the order of their last use: a key is lent anew to another keysym
    // only once every other spare key has been, so an application reading the
    // mapping late still finds the keysym it was typed with.
    std::vector<Lent> lent_;
};

}  // namespace orvik::platform::linux_x11
