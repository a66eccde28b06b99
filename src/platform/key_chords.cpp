/*
 * Decides the copy and paste chords for an application in two layers. built_in gives a base from a
 * fixed table of lower-case window class names, or Control+C / Control+V when the name is not
 * listed. from_user lays the user's entry over that base, field by field. chords_for joins the
 * two: it finds the entry by a case-insensitive name, and when any field is malformed it drops the
 * whole entry with a line on stderr and keeps the base. Every user chord goes through
 * parse_key_chord and then user_chord, which admits only three copy and three paste chords.
 */
#include "platform/key_chords.hpp"

#include "base/ascii_lower.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/stderr_line.hpp"
#include "base/try.hpp"

namespace orvik::platform {
namespace {

// Control is on unless asked otherwise, and alt and super stay off: chord(true, "Insert", false)
// is Shift+Insert and chord(false, "Insert") is Control+Insert.
KeyChord chord(bool shift, std::string key, bool control = true) {
    KeyChord k;
    k.control = control;
    k.shift = shift;
    k.key = std::move(key);
    return k;
}

enum class Kind {
    Terminal,         // Control+Shift+V; no copy chord
    PrimaryTerminal,  // pastes the primary selection only; has no safe copy chord
    Emacs,            // Control+C starts a command and Control+V scrolls: Control+Insert / Shift+Insert
};

struct BuiltIn {
    std::string_view name;  // lower case, as WM_CLASS names it
    Kind kind;
};

// Terminals paste with Control+Shift+V, or with Shift+Insert from the primary
// selection for those that paste nothing else by default. None is sent a copy
// chord: their selection is read from the primary selection. Then Emacs.
constexpr std::array<BuiltIn, 18> kBuiltIns{{
    {"gnome-terminal", Kind::Terminal},  {"gnome-terminal-server", Kind::Terminal},
    {"konsole", Kind::Terminal},         {"xfce4-terminal", Kind::Terminal},
    {"tilix", Kind::Terminal},           {"terminator", Kind::Terminal},
    {"kitty", Kind::Terminal},           {"alacritty", Kind::Terminal},
    {"wezterm", Kind::Terminal},         {"org.wezfurlong.wezterm", Kind::Terminal},
    {"st", Kind::Terminal},              {"st-256color", Kind::Terminal},
    {"xterm", Kind::PrimaryTerminal},    {"uxterm", Kind::PrimaryTerminal},
    {"urxvt", Kind::PrimaryTerminal},    {"rxvt", Kind::PrimaryTerminal},
    {"urxvt-unicode", Kind::PrimaryTerminal}, {"emacs", Kind::Emacs},
}};

// Lower-cases the name once and compares it exactly with each entry. For "Konsole" the lowered
// "konsole" is a Terminal: no copy chord, Control+Shift+V from the clipboard, terminal set.
// "firefox" matches nothing and falls through to the last line.
AppChords built_in(std::string_view app_name) {
    const std::string name = ascii_lower(app_name);
    for (const BuiltIn& b : kBuiltIns) {
        if (b.name != name) continue;
        switch (b.kind) {
            case Kind::Terminal: return AppChords{std::nullopt, chord(true, "v"), Selection::Clipboard, true};
            case Kind::PrimaryTerminal:
                return AppChords{std::nullopt, chord(true, "Insert", false), Selection::Primary, true};
            // Shift+Insert is its yank, which takes a new clipboard text first.
            case Kind::Emacs: return AppChords{chord(false, "Insert"), chord(true, "Insert", false), Selection::Clipboard, false};
        }
    }
    return AppChords{chord(false, "c"), chord(false, "v"), Selection::Clipboard, false};
}

// Any value that is not an object yields no entry. Every key is lowered before the comparison, so
// "Emacs" and "emacs" both match; when two keys differ only in case, the first in the object's
// iteration order wins.
const Json* user_entry(std::string_view app_name, const Json& user) {
    if (!user.is_object()) return nullptr;
    const std::string name = ascii_lower(app_name);
    for (auto it = user.begin(); it != user.end(); ++it)
        if (ascii_lower(it.key()) == name) return &it.value();
    return nullptr;
}

enum class ChordRole { Copy, Paste };

// Only the chords that copy or paste in the applications people use: any
// other key sent into an application (Return in a terminal, Control+C as a
// "paste") would act there in the user's name.
Result<KeyChord> user_chord(const std::string& text, ChordRole role) {
    // The key is lowered, and "insert" is written back as "Insert". So "ctrl+INSERT" comes out as
    // Control with key "Insert", while the checks below use the lowered copy.
    KeyChord k = ORVIK_TRY(parse_key_chord(text));
    const std::string key = ascii_lower(k.key);
    k.key = key == "insert" ? "Insert" : key;
    // Each flag requires the remaining modifiers to be off, so ctrl+alt+v or ctrl+super+c is
    // refused.
    const bool ctrl_only = k.control && !k.shift && !k.alt && !k.super;
    const bool shift_only = !k.control && k.shift && !k.alt && !k.super;
    const bool ctrl_shift = k.control && k.shift && !k.alt && !k.super;
    // Copy accepts c with Control or Control+Shift, or Insert with Control alone. Paste accepts v
    // the same way, or Insert with Shift alone. For example, "shift+insert" given as a copy chord
    // fails with the message listing the copy chords.
    const bool allowed = role == ChordRole::Copy
                             ? ((key == "c" && (ctrl_only || ctrl_shift)) || (key == "insert" && ctrl_only))
                             : ((key == "v" && (ctrl_only || ctrl_shift)) || (key == "insert" && shift_only));
    if (!allowed)
        return error("`" + text + "` is not a " + (role == ChordRole::Copy ? "copy" : "paste") + " chord (" +
                     (role == ChordRole::Copy ? "ctrl+c, ctrl+shift+c or ctrl+Insert" : "ctrl+v, ctrl+shift+v or shift+Insert") + ")");
    return k;
}

// `base` is a copy of the built-in chords, and only the fields the entry names replace it; a bare
// string sets the paste chord alone. The first bad field returns an error, and the fields already
// applied are discarded with the copy.
Result<AppChords> from_user(const Json& entry, AppChords base) {
    if (entry.is_string()) {
        base.paste = ORVIK_TRY(user_chord(entry.get<std::string>(), ChordRole::Paste));
        return base;
    }
    if (!entry.is_object()) return error("expected a chord text or an object");
    if (auto p = entry.find("paste"); p != entry.end()) {
        if (!p->is_string()) return error("`paste` is not a text");
        base.paste = ORVIK_TRY(user_chord(p->get<std::string>(), ChordRole::Paste));
    }
    if (auto c = entry.find("copy"); c != entry.end()) {
        // A null copy clears the copy chord, so nothing is sent to copy in that application.
        if (c->is_null()) base.copy.reset();
        else if (c->is_string()) base.copy = ORVIK_TRY(user_chord(c->get<std::string>(), ChordRole::Copy));
        else return error("`copy` is neither a text nor null");
    }
    if (auto s = entry.find("selection"); s != entry.end()) {
        // The value is compared as JSON, so anything other than these two strings, a non-string
        // included, takes the error branch.
        if (*s == "clipboard") base.paste_from = Selection::Clipboard;
        else if (*s == "primary") base.paste_from = Selection::Primary;
        else return error("`selection` is neither \"clipboard\" nor \"primary\"");
    }
    if (auto t = entry.find("type"); t != entry.end()) {
        if (!t->is_boolean()) return error("`type` is neither true nor false");
        base.type_instead = t->get<bool>();
    }
    return base;
}

}  // namespace

// Splits on '+'. Every part before the last must be a modifier name, compared in lower case; the
// last part is the key, kept as written. Repeated modifiers are accepted. An empty part, as in "",
// "ctrl+", "+v" or "ctrl++v", is an error, so '+' itself cannot be a key. "Shift+Insert" gives
// shift with key "Insert".
Result<KeyChord> parse_key_chord(std::string_view text) {
    KeyChord k;
    std::size_t start = 0;
    for (;;) {
        std::size_t plus = text.find('+', start);
        std::string_view part = text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
        if (part.empty()) return error("Invalid key chord `" + std::string(text) + "`");
        if (plus == std::string_view::npos) {
            k.key = std::string(part);
            return k;
        }
        const std::string mod = ascii_lower(part);
        if (mod == "ctrl" || mod == "control") k.control = true;
        else if (mod == "shift") k.shift = true;
        else if (mod == "alt") k.alt = true;
        else if (mod == "super") k.super = true;
        else return error("Invalid key chord `" + std::string(text) + "`: unknown modifier `" + std::string(part) + "`");
        start = plus + 1;
    }
}

// Modifiers are always written in lower case in the fixed order ctrl, shift, alt, super, so
// parsing this text again gives back an equal chord for a chord that came from parse_key_chord.
std::string to_string(const KeyChord& k) {
    std::string s;
    if (k.control) s += "ctrl+";
    if (k.shift) s += "shift+";
    if (k.alt) s += "alt+";
    if (k.super) s += "super+";
    return s + k.key;
}

AppChords chords_for(std::string_view app_name, const Json& user_chords) {
    AppChords base = built_in(app_name);
    const Json* entry = user_entry(app_name, user_chords);
    if (!entry) return base;
    auto mine = from_user(*entry, base);
    if (mine) return *mine;
    // One bad field discards the user's whole entry, not only that field.
    stderr_line("Ignoring the key chords set for " + std::string(app_name) + ": ", mine.error());
    return base;
}

}  // namespace orvik::platform
