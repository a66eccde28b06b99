#include "platform/linux/x11_typing_keys.hpp"

#include <algorithm>

namespace orvik::platform::linux_x11 {
namespace {

// Spare keys beyond this many are left to other programs that lend keys too.
constexpr std::size_t kMostSpareKeys = 24;

}  // namespace

X11TypingKeys::X11TypingKeys(Display* d) : d_(d) {
    xkb_ = XkbGetMap(d_, XkbAllClientInfoMask, XkbUseCoreKbd);
    XkbStateRec state{};
    if (XkbGetState(d_, XkbUseCoreKbd, &state) == Success) {
        group_ = state.group;
        caps_lock_was_on_ = state.locked_mods & LockMask;
        if (caps_lock_was_on_) XkbLockModifiers(d_, XkbUseCoreKbd, LockMask, 0);
    }
    if (!xkb_) return;
    // The highest empty keycodes first: the low ones are where keyboards put new keys.
    for (int code = xkb_->max_key_code; code >= xkb_->min_key_code && spare_.size() < kMostSpareKeys; --code)
        if (XkbKeyNumGroups(xkb_, code) == 0 || XkbKeyNumSyms(xkb_, code) == 0) spare_.push_back(static_cast<KeyCode>(code));
}

X11TypingKeys::~X11TypingKeys() {
    give_back();
    if (xkb_) XkbFreeKeyboard(xkb_, 0, True);
}

TypingKey X11TypingKeys::key_for(KeySym sym) {
    for (Lent& l : lent_)
        if (l.lower == sym || l.upper == sym) return lend(sym);
    if (xkb_) {
        for (int code = xkb_->min_key_code; code <= xkb_->max_key_code; ++code) {
            for (bool shift : {false, true}) {
                unsigned int consumed = 0;
                KeySym made = NoSymbol;
                const unsigned int state = XkbBuildCoreState(shift ? ShiftMask : 0, group_);
                if (XkbTranslateKeyCode(xkb_, static_cast<KeyCode>(code), state, &consumed, &made) && made == sym)
                    return {static_cast<KeyCode>(code), shift};
            }
        }
    }
    return lend(sym);
}

TypingKey X11TypingKeys::lend(KeySym sym) {
    KeySym lower = NoSymbol, upper = NoSymbol;
    XConvertCase(sym, &lower, &upper);
    // A keysym without case is on both levels, so Shift never matters.
    if (lower == upper) lower = upper = sym;
    auto same = std::find_if(lent_.begin(), lent_.end(), [&](const Lent& l) { return l.lower == lower && l.upper == upper; });
    if (same != lent_.end()) {
        Lent l = *same;
        lent_.erase(same);
        lent_.push_back(l);
        return {l.code, sym == upper && lower != upper};
    }
    KeyCode code = 0;
    if (lent_.size() < spare_.size()) {
        code = spare_[lent_.size()];
    } else if (!lent_.empty()) {
        code = lent_.front().code;
        lent_.erase(lent_.begin());
    }
    if (!code) return {};
    KeySym both[2] = {lower, upper};
    XChangeKeyboardMapping(d_, code, 2, both, 1);
    lent_.push_back({code, lower, upper});
    return {code, sym == upper && lower != upper, true};
}

void X11TypingKeys::give_back() {
    for (const Lent& l : lent_) {
        KeySym none[1] = {NoSymbol};
        XChangeKeyboardMapping(d_, l.code, 1, none, 1);
    }
    lent_.clear();
    if (caps_lock_was_on_) XkbLockModifiers(d_, XkbUseCoreKbd, LockMask, LockMask);
    caps_lock_was_on_ = false;
    XFlush(d_);
}

}  // namespace orvik::platform::linux_x11
