/*
 * Finds clipboard text and trims saved contents using one fixed list of text target names, so the
 * lookup and the filter agree on what counts as text.
 */
#include <algorithm>
#include <array>

#include "base/stderr_line.hpp"
#include "platform/clipboard.hpp"

namespace orvik::platform {
namespace {

// Most precise first: the order in which the text is looked for.
constexpr std::array<std::string_view, 7> kTextTargets{
    "UTF8_STRING", "text/plain;charset=utf-8", "public.utf8-plain-text", "text/plain", "STRING", "TEXT", "COMPOUND_TEXT"};

}  // namespace

bool is_text_target(std::string_view name) {
    return std::find(kTextTargets.begin(), kTextTargets.end(), name) != kTextTargets.end();
}

std::string text_of(const ClipboardContents& contents) {
    // Picks by the list's order, not the owner's: a UTF8_STRING target wins over an earlier STRING
    // one. Among targets with the same name, the first one wins.
    for (std::string_view wanted : kTextTargets)
        for (const ClipboardTarget& t : contents.targets)
            if (t.name == wanted) return t.bytes;
    return {};
}

bool keep_within(ClipboardContents& contents, std::size_t limit) {
    std::size_t total = 0;
    for (const ClipboardTarget& t : contents.targets) total += t.bytes.size();
    // A total exactly equal to the limit keeps every target.
    if (total <= limit) return false;
    // Text targets stay even when they alone exceed the limit, so a true return does not mean the
    // total now fits.
    std::erase_if(contents.targets, [](const ClipboardTarget& t) { return !is_text_target(t.name); });
    stderr_line("Clipboard kept as text only: ",
                std::to_string(total) + " bytes in all exceed the " + std::to_string(limit) + " bytes kept");
    return true;
}

}  // namespace orvik::platform
