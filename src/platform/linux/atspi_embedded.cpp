/*
 * Expands embedded-object characters in an object's text into the text of the objects they stand
 * for, and follows the caret down through them. expand and text_of_object call each other, sharing
 * one budget of kMaxObjects per readable_text call and stopping at kMaxDepth levels. Past either
 * limit an object character is dropped. caret_holder steps down one object per level while the
 * caret or selection start sits on an object character.
 */
#include "platform/linux/atspi_embedded.hpp"

#include <string_view>

namespace orvik::platform::linux_atspi {
namespace {

constexpr std::string_view kObjectChar = "\xEF\xBF\xBC";
// A document nests sections, paragraphs and links a few levels deep; a whole
// page selected would be hundreds of objects, each three round trips.
constexpr int kMaxDepth = 6;
// Object characters visited over a whole readable_text call, at every depth together.
constexpr int kMaxObjects = 32;

// Sequence length from the lead byte: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3; every other lead
// gives 4.
std::size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    return 4;
}

std::string expand(const AtspiNode& node, int start, const std::string& text, bool selected, int depth, int& budget);

// Objects that stand on lines of their own: their text starts a new line.
bool is_block(const AtspiNode& object) {
    switch (object.role().value_or(ATSPI_ROLE_INVALID)) {
        case ATSPI_ROLE_PARAGRAPH:
        case ATSPI_ROLE_HEADING:
        case ATSPI_ROLE_SECTION:
        case ATSPI_ROLE_LIST_ITEM:
        case ATSPI_ROLE_BLOCK_QUOTE:
        case ATSPI_ROLE_TABLE_ROW: return true;
        default: return false;
    }
}

std::string text_of_object(const AtspiNode& object, bool selected, int depth, int& budget) {
    if (selected) {
        // With a selection inside, only the selected part is read; else the whole text, with
        // `selected` passed on so deeper objects give their selected parts.
        if (auto sel = object.first_selection(); sel && !sel->empty()) {
            auto t = object.text(sel->start, sel->end);
            return t ? expand(object, sel->start, *t, true, depth, budget) : std::string();
        }
    }
    auto t = object.text(0, -1);
    return t ? expand(object, 0, *t, selected, depth, budget) : std::string();
}

std::string expand(const AtspiNode& node, int start, const std::string& text, bool selected, int depth, int& budget) {
    if (text.find(kObjectChar) == std::string::npos) return text;
    std::string out;
    int offset = start;
    // offset counts characters, not bytes, to match AT-SPI offsets: each step moves i by a whole
    // sequence and offset by one.
    for (std::size_t i = 0; i < text.size(); ++offset) {
        const std::size_t len = utf8_length(static_cast<unsigned char>(text[i]));
        if (text.compare(i, kObjectChar.size(), kObjectChar) != 0) {
            out.append(text, i, len);
        } else if (depth < kMaxDepth && budget > 0) {
            --budget;
            if (auto object = node.embedded_at(offset)) {
                std::string inner = text_of_object(*object, selected, depth + 1, budget);
                // A block's text starts a new line unless it comes first or a newline already ends
                // the output: "Intro" then a paragraph "Body" gives "Intro\nBody".
                if (!inner.empty() && !out.empty() && out.back() != '\n' && is_block(*object)) out += '\n';
                out += inner;
            }
        }
        i += len;
    }
    return out;
}

bool object_char_at(const AtspiNode& node, int offset) {
    auto c = node.text(offset, offset + 1);
    return c && *c == kObjectChar;
}

}  // namespace

CaretHolder caret_holder(AtspiNode node, StateBits states) {
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        // Stops at an editable object (its caret is its own), a defunct one, or one with no text.
        if (has_state(states, ATSPI_STATE_EDITABLE) || has_state(states, ATSPI_STATE_DEFUNCT) || !node.has_text()) break;
        auto sel = node.first_selection();
        // When something is selected, the selection's start wins over the caret.
        std::optional<int> offset = sel && !sel->empty() ? std::optional<int>(sel->start) : node.caret();
        if (!offset || !object_char_at(node, *offset)) break;
        auto inner = node.embedded_at(*offset);
        if (!inner) break;
        const StateBits inner_states = inner->states();
        if (has_state(inner_states, ATSPI_STATE_DEFUNCT)) break;
        node = std::move(*inner);
        states = inner_states;
    }
    // After at most kMaxDepth steps, the deepest object reached is returned with its states.
    return CaretHolder{std::move(node), states};
}

std::string readable_text(const AtspiNode& node, int start, const std::string& text, bool selected) {
    int budget = kMaxObjects;
    return expand(node, start, text, selected, 0, budget);
}

}  // namespace orvik::platform::linux_atspi
