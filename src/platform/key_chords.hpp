// Which keys copy and paste in an application. Most take Control+C and
// Control+V; in a terminal Control+C interrupts the running job, so terminals
// are never sent a copy chord and get their own paste chord, and those that
// paste only the primary selection (xterm, urxvt) are pasted through it. Emacs
// takes Control+C as the start of a command and Control+V as scrolling: it
// copies and pastes with Control+Insert and Shift+Insert. The user may choose among the copy
// and paste chords per application in a file of their own (never the store,
// which every page may write).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "platform/clipboard.hpp"

namespace orvik::platform {

struct KeyChord {
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
    std::string key;  // a key name: "c", "v", "Insert"

    bool operator==(const KeyChord&) const = default;
};

// "ctrl+shift+v", "Shift+Insert": modifiers (ctrl/control, shift, alt, super)
// then one key, case-insensitive for the modifiers.
Result<KeyChord> parse_key_chord(std::string_view text);
std::string to_string(const KeyChord& chord);

struct AppChords {
    // nullopt: the application has no copy chord that is safe to send.
    std::optional<KeyChord> copy;
    KeyChord paste;
    // The selection the paste chord takes its text from.
    Selection paste_from = Selection::Clipboard;
    // A terminal: what is pasted goes to the program running in it, where a
    // line break is Enter unless that program asked for bracketed paste.
    bool terminal = false;
    // The user's choice for an application that takes no paste (a remote
    // desktop, a page that cancels paste): the answer is typed key by key.
    bool type_instead = false;
};

// The user's chords: an object from application name (as the window list
// names it, compared without case) to a paste chord text, or to
// {"paste": "...", "copy": "..." or null, "selection": "clipboard"|"primary",
// "type": true|false}.
// A copy chord is ctrl+c, ctrl+shift+c or ctrl+Insert; a paste chord ctrl+v,
// ctrl+shift+v or shift+Insert; nothing else is ever sent.
//
// The chords for `app_name`: the user's entry when it is well formed, else
// the built-in table, else Control+C / Control+V.
AppChords chords_for(std::string_view app_name, const Json& user_chords = Json());

}  // namespace orvik::platform
