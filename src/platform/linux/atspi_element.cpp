/*
 * Answers AX attribute queries for one AT-SPI object, or for an application or the desktop, which
 * only answer AXFocusedUIElement through a callback. Each attribute name maps onto AtspiNode
 * reads: role and editability from the state set, the selection and caret from the Text interface,
 * bounds from extents, and children from the child list. States and the first selection are read
 * on first need and kept for the element's life; only setting AXValue drops the kept selection.
 * Selected text and the value go through readable_text, so embedded-object characters become the
 * objects' text.
 */
#include "platform/linux/atspi_element.hpp"

#include <algorithm>

#include "platform/linux/atspi_embedded.hpp"
#include "platform/linux/desktop_font.hpp"
#include "platform/linux/atspi_roles.hpp"

namespace orvik::platform::linux_atspi {

AtspiElement::AtspiElement(AtspiNode node, std::optional<StateBits> states)
    : node_(std::move(node)), states_(states) {}
AtspiElement::AtspiElement(std::function<ElementRef()> focused) : focused_(std::move(focused)) {}

std::optional<AxValue> AtspiElement::attribute(std::string_view name) {
    if (name == ax::kFocusedUIElement) {
        if (!focused_) return std::nullopt;
        if (ElementRef f = focused_()) return AxValue(std::move(f));
        return std::nullopt;
    }
    if (!node_) return std::nullopt;
    return node_attribute(*node_, name);
}

StateBits AtspiElement::states() {
    // Reached only after node_ has been checked, from node_attribute and is_attribute_settable;
    // states given to the constructor count as already read.
    if (!states_) states_ = node_->states();
    return *states_;
}

const std::optional<TextSelection>& AtspiElement::selection() {
    // The outer optional marks whether it was read, the inner one the answer, so an object with no
    // selection is asked only once.
    if (!selection_) selection_ = node_->first_selection();
    return *selection_;
}

std::optional<AxValue> AtspiElement::node_attribute(const AtspiNode& n, std::string_view name) {
    if (name == ax::kRole) {
        // The states first: the role of a gone object is not asked for.
        const StateBits s = states();
        // A defunct object answers no role rather than a stale one.
        if (has_state(s, ATSPI_STATE_DEFUNCT)) return std::nullopt;
        auto role = n.role();
        if (!role) return std::nullopt;
        // The AX role depends on more than the AT-SPI role: editability, multi-line and whether
        // the object has text all go into ax_role_for.
        RoleFacts f{*role, has_state(s, ATSPI_STATE_EDITABLE), has_state(s, ATSPI_STATE_MULTI_LINE), n.has_text()};
        return AxValue(std::string(ax_role_for(f)));
    }
    if (name == ax::kSubrole) {
        if (n.role() == ATSPI_ROLE_TERMINAL) return AxValue(std::string(ax::kSubroleTerminal));
        return std::nullopt;
    }
    if (name == ax::kSelectedText) {
        const auto& sel = selection();
        if (!sel) return std::nullopt;
        // An empty selection (the caret alone) reads as an empty string, not as missing.
        if (sel->empty()) return AxValue(std::string());
        auto t = n.text(sel->start, sel->end);
        if (!t) return std::nullopt;
        return AxValue(readable_text(n, sel->start, *t, true));
    }
    if (name == ax::kSelectionBounds) {
        const auto& sel = selection();
        // A caret alone has no selection bounds here; its box comes from AXBoundsForRange with
        // length 0.
        if (!sel || sel->empty()) return std::nullopt;
        auto r = n.range_extents(sel->start, sel->end);
        if (!r) return std::nullopt;
        return AxValue(with_line_height(n, sel->start, *r));
    }
    if (name == ax::kSelectedTextRange) {
        const auto& sel = selection();
        if (!sel) return std::nullopt;
        // The range is start plus length, e.g. a selection 4..9 gives {4, 5}; with nothing
        // selected the caret gives a zero-length range.
        if (!sel->empty()) return AxValue(TextRange{sel->start, sel->end - sel->start});
        if (auto c = n.caret()) return AxValue(TextRange{*c, 0});
        return std::nullopt;
    }
    if (name == ax::kFrame) {
        auto r = n.frame();
        if (!r) return std::nullopt;
        return AxValue(*r);
    }
    if (name == ax::kEditable) {
        const StateBits s = states();
        if (has_state(s, ATSPI_STATE_DEFUNCT)) return std::nullopt;
        return AxValue(has_state(s, ATSPI_STATE_EDITABLE));
    }
    if (name == ax::kChildren || name == ax::kFocusedChildren) {
        auto count = n.child_count();
        // A failed child count answers nothing, while a count of 0 gives an empty list.
        if (!count) return std::nullopt;
        const bool focused_only = name == ax::kFocusedChildren;
        ElementList list;
        // Only the first kChildLimit children are looked at, so a focused child further on is
        // missed.
        for (int i = 0; i < std::min(*count, kChildLimit); ++i) {
            auto c = n.child(i);
            if (!c) continue;
            std::optional<StateBits> states;
            if (focused_only) {
                // States read here go into the new element, so its first states() costs no second
                // call.
                states = c->states();
                if (!has_state(*states, ATSPI_STATE_FOCUSED)) continue;
            }
            list.push_back(std::make_shared<AtspiElement>(std::move(*c), states));
        }
        // An empty focused list answers nothing, while plain AXChildren answers an empty list.
        if (focused_only && list.empty()) return std::nullopt;
        return AxValue(std::move(list));
    }
    if (name == ax::kInsertionPointLineNumber) {
        auto c = n.caret();
        if (!c) return std::nullopt;
        auto before = n.text(0, *c);
        if (!before) return std::nullopt;
        // The zero-based line is the count of newlines before the caret: a caret after two
        // newlines gives 2. The raw text is counted, without expanding embedded objects.
        return AxValue(std::int64_t(std::count(before->begin(), before->end(), '\n')));
    }
    if (name == ax::kValue) {
        // An end of -1 reads the whole text.
        auto t = n.text(0, -1);
        if (!t) return std::nullopt;
        return AxValue(readable_text(n, 0, *t, false));
    }
    return std::nullopt;
}

// KTextEditor gives a range its place and width but no height (its
// characters' boxes too): the line's height then comes from the first
// character's box, else from the desktop's font.
Rect AtspiElement::with_line_height(const AtspiNode& n, int offset, Rect r) {
    // Left alone when a height came back, when the range has no width, or when it sits at 0,0.
    // E.g. {100, 40, 30, 0} with a first character 18 high becomes {100, 40, 30, 18}.
    if (r.height > 0 || r.width <= 0 || (r.x == 0 && r.y == 0)) return r;
    if (auto c = n.character_extents(offset); c && c->height > 0) {
        r.height = c->height;
    } else if (auto line = linux_x11::desktop_line_height()) {
        r.height = *line;
    }
    return r;
}

// The box of the character after the caret; at the end of the text, a box of
// the last character's size just right of it.
std::optional<Rect> AtspiElement::caret_box(const AtspiNode& n, int offset) {
    auto r = n.character_extents(offset);
    if (r && r->width > 0 && r->height > 0) return r;
    // At offset 0 there is no earlier character to borrow from, so the first answer is returned as
    // it is, even empty or zero-sized.
    if (offset <= 0) return r;
    auto prev = n.character_extents(offset - 1);
    if (!prev || prev->height <= 0) return r;
    // E.g. past the last character, a previous box {50, 20, 8, 16} gives {58, 20, 8, 16}.
    return Rect{prev->x + prev->width, prev->y, prev->width, prev->height};
}

std::optional<AxValue> AtspiElement::parameterized_attribute(std::string_view name, const AxValue& parameter) {
    if (!node_ || name != ax::kBoundsForRange) return std::nullopt;
    const auto* range = std::get_if<TextRange>(&parameter);
    // A negative location or length answers nothing.
    if (!range || range->location < 0 || range->length < 0) return std::nullopt;
    const int start = int(range->location);
    // Length 0 asks for the caret's box; only real ranges get the line-height repair.
    std::optional<Rect> r = range->length > 0 ? node_->range_extents(start, int(range->location + range->length))
                                              : caret_box(*node_, start);
    if (r && range->length > 0) r = with_line_height(*node_, start, *r);
    if (!r) return std::nullopt;
    return AxValue(*r);
}

std::optional<bool> AtspiElement::is_attribute_settable(std::string_view name) {
    if (!node_) return false;
    if (name != ax::kValue) return false;
    const StateBits s = states();
    // Unknown rather than false for a defunct object.
    if (has_state(s, ATSPI_STATE_DEFUNCT)) return std::nullopt;
    if (!node_->has_editable_text()) return false;
    return has_state(s, ATSPI_STATE_EDITABLE);
}

Status AtspiElement::set_attribute(std::string_view name, const AxValue& value) {
    // AT-SPI has no per-application switch: toolkit accessibility is switched
    // on for the whole session by the permission request.
    if (name == ax::kEnhancedUserInterface || name == ax::kManualAccessibility) return {};
    const auto* text = std::get_if<std::string>(&value);
    if (node_ && name == ax::kValue && text) {
        // The kept selection is dropped because the new text replaces the old; the kept states
        // stay.
        selection_.reset();
        if (node_->set_text(*text)) return {};
        return error("Failed to set AXValue");
    }
    // AXValue without a node or with a non-string value also ends here.
    return error("Attribute is not settable: " + std::string(name));
}

}  // namespace orvik::platform::linux_atspi
