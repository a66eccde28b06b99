// The system's selections (the clipboard, and on X11 the primary selection
// that follows whatever the user has selected), asynchronous throughout: a
// selection is answered by the application that owns it, which may be this
// very process, so nothing here may wait for an answer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace orvik::platform {

enum class Selection { Clipboard, Primary };

// One format the owner offered, with its bytes as they were delivered.
struct ClipboardTarget {
    std::string name;   // what the owner called it ("image/png", "UTF8_STRING")
    std::string type;   // the type the bytes came back as (may differ from the name)
    int format = 8;     // bits per unit of the bytes
    std::string bytes;
};

// Everything a selection held; no targets when it had no owner.
struct ClipboardContents {
    std::vector<ClipboardTarget> targets;
};

// The application whose window owns a selection.
struct SelectionOwner {
    std::int32_t pid = 0;  // 0 when the owner does not say
    std::string app_name;  // named as the window list names applications; may be empty
    // The user pressed the mouse inside the owner's window after it took the
    // selection: the highlight the selection stood for is likely gone (some
    // owners keep the selection when a click clears it). Primary only.
    bool clicked_since_taken = false;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    using SaveDone = std::function<void(ClipboardContents)>;
    using TextDone = std::function<void(Result<std::string>)>;

    // Every target of the selection with its bytes (text first; beyond the
    // size limit only the text targets, said on standard error).
    virtual void save(Selection selection, SaveDone done) = 0;
    // Owns the selection again with every saved target; empty contents leave
    // the selection without an owner.
    virtual Status restore(Selection selection, const ClipboardContents& contents) = 0;
    // The selection's text as UTF-8 bytes; empty when it holds no text.
    virtual void read_text(Selection selection, TextDone done) = 0;
    // Owns the selection with `text`. `on_served` runs, on a later turn of the
    // main loop, each time an application has taken the text (one paste may
    // ask several times).
    virtual Status write_text(Selection selection, std::string_view text, std::function<void()> on_served = {}) = 0;
    // Who owns the selection; nullopt when nobody does or it cannot be told.
    virtual std::optional<SelectionOwner> owner(Selection selection) = 0;
};

// The saved contents' text: the first text target's bytes; empty when none.
std::string text_of(const ClipboardContents& contents);
bool is_text_target(std::string_view name);
// Keeps only the text targets when all of them together exceed `limit`
// bytes, with one line on standard error; answers whether it dropped any.
bool keep_within(ClipboardContents& contents, std::size_t limit);

}  // namespace orvik::platform
