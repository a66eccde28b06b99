#include "shell/gtk/x11_global_shortcut.hpp"

#include "base/handle.hpp"
#include "base/stderr_line.hpp"
#include "shell/gtk/glib_guard.hpp"
#include "shell/gtk/x11_user_time.hpp"
#include "shell/shortcut_text.hpp"

#include <cstring>
#include <string>

#include <fmt/format.h>

#include "shell/gtk/x11_includes.hpp"

namespace orvik::gtk {
namespace {

Display* x_display() {
    GdkDisplay* d = gdk_display_get_default();
    if (!d || !GDK_IS_X11_DISPLAY(d)) return nullptr;
    return GDK_DISPLAY_XDISPLAY(d);
}

unsigned int num_lock_mask(Display* dpy) {
    unsigned int mask = 0;
    Handle<XModifierKeymap, XFreeModifiermap> map(XGetModifierMapping(dpy));
    if (!map) return 0;
    const KeyCode num = XKeysymToKeycode(dpy, XK_Num_Lock);
    for (int m = 0; m < 8; ++m)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (num != 0 && map->modifiermap[m * map->max_keypermod + k] == num) mask = 1u << m;
    return mask;
}

void free_keyboard(XkbDescPtr xkb) { XkbFreeKeyboard(xkb, 0, True); }

// XKB's name for the place of a key on a US keyboard (row and column).
std::string us_key_position(const std::string& key) {
    if (key == "Space") return "SPCE";
    if (key.size() >= 2 && key[0] == 'F') return fmt::format("FK{:02}", std::stoi(key.substr(1)));
    if (key.size() != 1) return {};
    static const char* const kRows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const char* const kRowNames[] = {"AE", "AD", "AC", "AB"};
    for (int r = 0; r < 4; ++r)
        if (const char* at = std::strchr(kRows[r], key[0]); at && key[0])
            return fmt::format("{}{:02}", kRowNames[r], int(at - kRows[r]) + 1);
    return {};
}

// The key's own symbol in the current mapping, for a keyboard without XKB key names.
std::string keysym_name(const std::string& key) {
    if (key == "Space") return "space";
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return std::string(1, static_cast<char>(key[0] - 'A' + 'a'));
    return key;
}

// The keycode at the key's US place, by XKB's key names (the same place
// in every layout and group); without them, the keycode that carries the
// key's symbol in any group of the current mapping.
int keycode_for(Display* dpy, const std::string& key) {
    if (const std::string position = us_key_position(key); !position.empty()) {
        if (Handle<XkbDescRec, free_keyboard> xkb(XkbGetMap(dpy, 0, XkbUseCoreKbd)); xkb) {
            int found = 0;
            if (XkbGetNames(dpy, XkbKeyNamesMask, xkb.get()) == Success && xkb->names && xkb->names->keys) {
                for (int k = xkb->min_key_code; k <= xkb->max_key_code && !found; ++k)
                    if (std::strncmp(xkb->names->keys[k].name, position.c_str(), XkbKeyNameLength) == 0) found = k;
            }
            if (found) return found;
        }
    }
    const KeySym sym = XStringToKeysym(keysym_name(key).c_str());
    return sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
}

unsigned int x_modifiers(unsigned modifiers) {
    unsigned int mask = 0;
    if (modifiers & shell::kControl) mask |= ControlMask;
    if (modifiers & shell::kAlt) mask |= Mod1Mask;
    if (modifiers & shell::kShift) mask |= ShiftMask;
    if (modifiers & shell::kSuper) mask |= Mod4Mask;
    return mask;
}

}  // namespace

unsigned int X11GlobalShortcut::Keys::variant(int i) const {
    const unsigned int all[] = {0u, static_cast<unsigned int>(LockMask), num_lock, LockMask | num_lock};
    return modifiers | all[i];
}

bool X11GlobalShortcut::Keys::holds(int code, unsigned int combination) const {
    if (code != keycode) return false;
    for (int i = 0; i < 4; ++i)
        if (variant(i) == combination) return true;
    return false;
}

namespace {

}  // namespace

X11GlobalShortcut::~X11GlobalShortcut() {
    if (watching_) {
        gdk_window_remove_filter(nullptr, &X11GlobalShortcut::filter, this);
        if (GdkDisplay* d = gdk_display_get_default(); d && keys_changed_id_)
            g_signal_handler_disconnect(gdk_keymap_get_for_display(d), keys_changed_id_);
    }
    if (grabbed_) ungrab_keys(keys_);
}

Status X11GlobalShortcut::grab(const shell::Shortcut& shortcut, shell::ShortcutHandler handler) {
    if (Status s = change(shortcut); !s) return s;
    // Holding the key must not toggle the panel on every auto-repeat.
    XkbSetDetectableAutoRepeat(x_display(), 1, nullptr);
    handler_ = std::move(handler);
    if (!watching_) {
        watching_ = true;
        gdk_window_add_filter(nullptr, &X11GlobalShortcut::filter, this);
        // GDK takes XKB's notifications of a new keymap (which then stand in
        // for the core MappingNotify) and passes them on as this signal.
        keys_changed_id_ = g_signal_connect(gdk_keymap_get_for_display(gdk_display_get_default()), "keys-changed",
                                            G_CALLBACK(&X11GlobalShortcut::keys_changed), this);
    }
    return {};
}

Status X11GlobalShortcut::change(const shell::Shortcut& shortcut) {
    if (!x_display()) return Error{"global shortcuts need an X11 display"};
    auto keys = current_keys(shortcut);
    if (!keys) return keys.take_error();
    if (grabbed_ && *keys == keys_) {
        shortcut_ = shortcut;
        return {};
    }
    // The new combination first: a refusal leaves the old one working.
    if (Status s = grab_keys(*keys, shortcut); !s) return s;
    if (grabbed_) ungrab_keys(keys_, &*keys);
    shortcut_ = shortcut;
    keys_ = *keys;
    grabbed_ = true;
    down_ = false;
    return {};
}

Result<X11GlobalShortcut::Keys> X11GlobalShortcut::current_keys(const shell::Shortcut& shortcut) {
    Display* dpy = x_display();
    if (!dpy) return Error{"global shortcuts need an X11 display"};
    const int keycode = keycode_for(dpy, shortcut.key);
    if (keycode == 0) return Error{fmt::format("this keyboard has no key {}", shortcut.key)};
    return Keys{keycode, x_modifiers(shortcut.modifiers), num_lock_mask(dpy)};
}

Status X11GlobalShortcut::grab_keys(const Keys& keys, const shell::Shortcut& shortcut) {
    Display* dpy = x_display();
    if (!dpy) return Error{"global shortcuts need an X11 display"};
    GdkDisplay* gdpy = gdk_display_get_default();
    const Window root = DefaultRootWindow(dpy);
    gdk_x11_display_error_trap_push(gdpy);
    for (int i = 0; i < 4; ++i) XGrabKey(dpy, keys.keycode, keys.variant(i), root, 0, GrabModeAsync, GrabModeAsync);
    XSync(dpy, 0);
    if (int err = gdk_x11_display_error_trap_pop(gdpy); err != 0) {
        ungrab_keys(keys, grabbed_ ? &keys_ : nullptr);
        // X11 does not say which client holds a key.
        if (err == BadAccess)
            return Error{fmt::format("the shortcut {} is already registered by another application",
                                     shell::shortcut_text(shortcut))};
        return Error{fmt::format("cannot register the shortcut {} (X error {})", shell::shortcut_text(shortcut), err)};
    }
    return {};
}

// Lets go of `keys`, except the combinations that `still_held` also grabs.
void X11GlobalShortcut::ungrab_keys(const Keys& keys, const Keys* still_held) {
    Display* dpy = x_display();
    if (!dpy) return;
    GdkDisplay* gdpy = gdk_display_get_default();
    const Window root = DefaultRootWindow(dpy);
    gdk_x11_display_error_trap_push(gdpy);
    for (int i = 0; i < 4; ++i) {
        const unsigned int combination = keys.variant(i);
        if (still_held && still_held->holds(keys.keycode, combination)) continue;
        XUngrabKey(dpy, keys.keycode, combination, root);
    }
    XSync(dpy, 0);
    gdk_x11_display_error_trap_pop_ignored(gdpy);
}

void X11GlobalShortcut::regrab() {
    auto keys = current_keys(shortcut_);
    if (!keys) {
        stderr_line("Failed to register the shortcut again after a keyboard change: ", keys.error());
        return;
    }
    // Most changes (a layout switch, the first key from another device) leave
    // the key where it was; its grab then stays as it is.
    if (grabbed_ && *keys == keys_) return;
    if (Status s = grab_keys(*keys, shortcut_); !s) {
        stderr_line("Failed to register the shortcut again after a keyboard change: ", s.error());
        return;
    }
    if (grabbed_) ungrab_keys(keys_, &*keys);
    keys_ = *keys;
    grabbed_ = true;
    down_ = false;
}

void X11GlobalShortcut::keys_changed(GdkKeymap*, gpointer p) {
    guarded("the keyboard change", [&] { static_cast<X11GlobalShortcut*>(p)->regrab(); });
}

GdkFilterReturn X11GlobalShortcut::filter(GdkXEvent* xevent, GdkEvent*, gpointer p) {
    auto* self = static_cast<X11GlobalShortcut*>(p);
    auto* ev = static_cast<XEvent*>(xevent);
    if (ev->type == MappingNotify) {
        // A client that is not told through XKB hears of a new keymap or
        // modifier map here.
        if (ev->xmapping.request == MappingKeyboard || ev->xmapping.request == MappingModifier) {
            XRefreshKeyboardMapping(&ev->xmapping);
            guarded("the keyboard change", [&] { self->regrab(); });
        }
        return GDK_FILTER_CONTINUE;
    }
    if (ev->type != KeyPress && ev->type != KeyRelease) return GDK_FILTER_CONTINUE;
    if (!self->grabbed_ || static_cast<int>(ev->xkey.keycode) != self->keys_.keycode) return GDK_FILTER_CONTINUE;
    // Keys reach the root window through the grab; to one of ours only while it holds the
    // whole keyboard (a shortcut being recorded), and are then its own.
    if (ev->xkey.window != DefaultRootWindow(ev->xkey.display)) return GDK_FILTER_CONTINUE;
    const unsigned int ignored = LockMask | self->keys_.num_lock;
    const unsigned int state = ev->xkey.state & ~ignored & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
    if (ev->type == KeyPress) {
        if (state != self->keys_.modifiers || self->down_) return GDK_FILTER_CONTINUE;
        self->down_ = true;
        note_user_action_time(static_cast<std::uint32_t>(ev->xkey.time));
        guarded("the shortcut handler", [&] { self->handler_(shell::ShortcutEvent{self->shortcut_, shell::KeyState::Pressed}); });
        return GDK_FILTER_REMOVE;
    }
    if (!self->down_) return GDK_FILTER_CONTINUE;
    self->down_ = false;
    guarded("the shortcut handler", [&] { self->handler_(shell::ShortcutEvent{self->shortcut_, shell::KeyState::Released}); });
    return GDK_FILTER_REMOVE;
}

}  // namespace orvik::gtk
