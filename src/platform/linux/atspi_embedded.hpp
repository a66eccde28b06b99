// Web documents (and rich text in general) put one embedded-object character,
// U+FFFC, in their text for each object inside them: a paragraph, a link, a
// text field. The focus stays on the document while the caret and the
// selection sit in one of those objects, and its text reads as a row of
// U+FFFC. These follow the characters to the objects they stand for.
#pragma once

#include <string>

#include "platform/linux/atspi_node.hpp"

namespace orvik::platform::linux_atspi {

// The object that holds the selection's start (or else the caret) inside
// `node`, followed down through the embedded objects, with its states;
// `node` itself when the caret is in its own text, unknown, or `node` is
// editable (an input's caret is its own).
struct CaretHolder {
    AtspiNode node;
    StateBits states;
};
CaretHolder caret_holder(AtspiNode node, StateBits states);

// `text`, read from `node` from character `start` on, with each U+FFFC
// replaced by its object's text (the object's selected text when
// `selected` and it has a selection), or dropped when that cannot be read.
std::string readable_text(const AtspiNode& node, int start, const std::string& text, bool selected);

}  // namespace orvik::platform::linux_atspi
