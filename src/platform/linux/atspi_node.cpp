/*
 * Each read goes through atspi_call with the node's application link and a fallback value, which
 * is answered when the call cannot be made. Role and interface presence are cached in the
 * ObjectFacts that facts_of hangs on the accessible. Every text read first passes through
 * text_iface, so it costs one interface question the first time and none after. Children and
 * embedded objects come back as new nodes sharing the same application link.
 */
#include "platform/linux/atspi_node.hpp"

#include <algorithm>

#include "platform/linux/atspi_object_facts.hpp"
#include "platform/utf8_text.hpp"

namespace orvik::platform::linux_atspi {
namespace {

// A state numbered n becomes bit 1 << n, so the 64-bit word holds states numbered 0 to 63.
constexpr StateBits bit(AtspiStateType t) { return StateBits(1) << unsigned(t); }

using RectPtr = GFreePtr<AtspiRect>;

// An error or a null rectangle gives nullopt; otherwise the integer fields become doubles
// unchanged.
std::optional<Rect> rect_of(const RectPtr& r, const GErrorPtr& e) {
    if (e || !r) return std::nullopt;
    return Rect{double(r->x), double(r->y), double(r->width), double(r->height)};
}

}  // namespace

bool has_state(StateBits s, AtspiStateType t) { return (s & bit(t)) != 0; }

AtspiNode::AtspiNode(GRef<AtspiAccessible> accessible, AppLinkRef app) : acc_(std::move(accessible)), app_(std::move(app)) {}

bool AtspiNode::alive() const {
    AtspiApplication* a = ATSPI_OBJECT(acc_.get())->app;
    // The bus names are compared only when the link recorded one: an empty recorded name accepts
    // any object whose application is still on a bus, while a recorded name that differs makes the
    // node dead.
    return a && a->bus && (app_->bus_name.empty() || (a->bus_name && app_->bus_name == a->bus_name));
}

void AtspiNode::count_hidden_refresh() const {
    // Counts one extra call only when the object holds a state set but its cache flags lack
    // ATSPI_CACHE_STATES.
    if (acc_.get()->states && !(acc_.get()->cached_properties & ATSPI_CACHE_STATES)) count_atspi_call();
}

StateBits AtspiNode::states() const {
    // A dead node answers DEFUNCT without making any call, the same answer as a failed read.
    if (!alive()) return bit(ATSPI_STATE_DEFUNCT);
    return atspi_call(*app_, bit(ATSPI_STATE_DEFUNCT), [&] {
        count_hidden_refresh();
        // Read from the set as handed out: asking the set itself
        // (atspi_state_set_contains) may go back to the application.
        auto s = GRef<AtspiStateSet>::adopt(atspi_accessible_get_state_set(acc_.get()));
        // Copies the set's raw states word; a null set counts as DEFUNCT.
        return s ? StateBits(s.get()->states) : bit(ATSPI_STATE_DEFUNCT);
    });
}

std::optional<AtspiRole> AtspiNode::role() const {
    ObjectFacts& f = facts_of(acc_.get());
    // A cached role is answered without a call until AtspiRoleChanges resets it.
    if (f.role) return f.role;
    // A failed read stores nullopt, so the next call asks again rather than remembering the
    // failure.
    f.role = atspi_call(*app_, std::optional<AtspiRole>(), [&]() -> std::optional<AtspiRole> {
        count_hidden_refresh();
        GErrorPtr e;
        AtspiRole r = atspi_accessible_get_role(acc_.get(), e.out());
        if (e) return std::nullopt;
        return r;
    });
    return f.role;
}

bool AtspiNode::implements(std::optional<bool> ObjectFacts::*known, IfaceGetter get_iface) const {
    ObjectFacts& f = facts_of(acc_.get());
    if (!(f.*known)) {
        // A silent application gets false without anything being cached, so the question is asked
        // again once it answers.
        if (app_->silent()) return false;
        // A failed call leaves the fact unknown for the next caller; a true or false answer is
        // kept for the object's life.
        f.*known = atspi_call(*app_, std::optional<bool>(), [&]() -> std::optional<bool> {
            count_hidden_refresh();
            // Adopting the getter's reference drops it at once; only whether it was non-null is
            // kept.
            return static_cast<bool>(GRef<GObject>::adopt(get_iface(acc_.get())));
        });
    }
    return (f.*known).value_or(false);
}

bool AtspiNode::has_text() const {
    return implements(&ObjectFacts::has_text,
                      [](AtspiAccessible* a) { return G_OBJECT(atspi_accessible_get_text_iface(a)); });
}

bool AtspiNode::has_editable_text() const {
    return implements(&ObjectFacts::has_editable_text,
                      [](AtspiAccessible* a) { return G_OBJECT(atspi_accessible_get_editable_text_iface(a)); });
}

// The object itself stands for its Text interface (libatspi's interface
// getters hand back the same object after asking which interfaces it has).
AtspiText* AtspiNode::text_iface() const { return has_text() ? ATSPI_TEXT(acc_.get()) : nullptr; }

std::optional<int> AtspiNode::child_count() const {
    return atspi_call(*app_, std::optional<int>(), [&]() -> std::optional<int> {
        count_hidden_refresh();
        GErrorPtr e;
        int n = atspi_accessible_get_child_count(acc_.get(), e.out());
        // A negative count is treated like an error.
        if (e || n < 0) return std::nullopt;
        return n;
    });
}

std::optional<AtspiNode> AtspiNode::child(int index) const {
    return atspi_call(*app_, std::optional<AtspiNode>(), [&]() -> std::optional<AtspiNode> {
        count_hidden_refresh();
        GErrorPtr e;
        auto c = GRef<AtspiAccessible>::adopt(atspi_accessible_get_child_at_index(acc_.get(), index, e.out()));
        if (e || !c) return std::nullopt;
        // The child shares the parent's application link, so alive() checks it against the same
        // bus name.
        return AtspiNode(std::move(c), app_);
    });
}

// One call: the first range says whether anything is selected (toolkits
// answer an empty range at the caret or at 0 when nothing is). Only when the
// application refuses it is the number of selections asked for (not after a
// timeout: the application is silent then).
std::optional<TextSelection> AtspiNode::first_selection() const {
    AtspiText* t = text_iface();
    if (!t) return std::nullopt;
    auto first = atspi_call(*app_, std::optional<TextSelection>(), [&]() -> std::optional<TextSelection> {
        GErrorPtr e;
        GFreePtr<AtspiRange> r(atspi_text_get_selection(t, 0, e.out()));
        if (e || !r) return std::nullopt;
        // Example: a range 4..9 gives the selection {4, 9}, while a range 7..7 at the caret gives
        // an empty selection.
        if (r->start_offset >= 0 && r->end_offset > r->start_offset) return TextSelection{r->start_offset, r->end_offset};
        return TextSelection{};
    });
    if (first) return first;
    auto n = atspi_call(*app_, std::optional<int>(), [&]() -> std::optional<int> {
        GErrorPtr e;
        int v = atspi_text_get_n_selections(t, e.out());
        if (e) return std::nullopt;
        return v;
    });
    // Example: a count of 0 gives an empty selection, while a count of 2 after the range was
    // refused gives nullopt, as does a failed count.
    if (n && *n <= 0) return TextSelection{};
    return std::nullopt;
}

std::optional<int> AtspiNode::caret() const {
    AtspiText* t = text_iface();
    if (!t) return std::nullopt;
    return atspi_call(*app_, std::optional<int>(), [&]() -> std::optional<int> {
        GErrorPtr e;
        int c = atspi_text_get_caret_offset(t, e.out());
        // A negative offset is treated like an error.
        if (e || c < 0) return std::nullopt;
        return c;
    });
}

std::optional<std::string> AtspiNode::text(int start, int end) const {
    AtspiText* t = text_iface();
    if (!t) return std::nullopt;
    return atspi_call(*app_, std::optional<std::string>(), [&]() -> std::optional<std::string> {
        GErrorPtr e;
        GCharPtr s(atspi_text_get_text(t, start, end, e.out()));
        if (e || !s) return std::nullopt;
        return utf8_lossy(s.get());  // the application's bytes, not always UTF-8
    });
}

std::optional<Rect> AtspiNode::range_extents(int start, int end) const {
    AtspiText* t = text_iface();
    if (!t) return std::nullopt;
    return atspi_call(*app_, std::optional<Rect>(), [&] {
        GErrorPtr e;
        RectPtr r(atspi_text_get_range_extents(t, start, end, ATSPI_COORD_TYPE_SCREEN, e.out()));
        return rect_of(r, e);
    });
}

std::optional<Rect> AtspiNode::character_extents(int offset) const {
    AtspiText* t = text_iface();
    if (!t) return std::nullopt;
    return atspi_call(*app_, std::optional<Rect>(), [&] {
        GErrorPtr e;
        RectPtr r(atspi_text_get_character_extents(t, offset, ATSPI_COORD_TYPE_SCREEN, e.out()));
        return rect_of(r, e);
    });
}

// The Component interface is not asked for first: an object without it
// fails the call, which costs the same one round trip.
std::optional<Rect> AtspiNode::frame() const {
    return atspi_call(*app_, std::optional<Rect>(), [&] {
        GErrorPtr e;
        RectPtr r(atspi_component_get_extents(ATSPI_COMPONENT(acc_.get()), ATSPI_COORD_TYPE_SCREEN, e.out()));
        return rect_of(r, e);
    });
}

bool AtspiNode::set_text(const std::string& text) const {
    if (!has_editable_text()) return false;
    return atspi_call(*app_, false, [&] {
        GErrorPtr e;
        gboolean ok = atspi_editable_text_set_text_contents(ATSPI_EDITABLE_TEXT(acc_.get()), text.c_str(), e.out());
        // Succeeds only when there is no error and the application also reported true.
        return !e && ok;
    });
}

// Three round trips (link index, link, its object); an object without the
// Hypertext interface fails the first, as costly as asking for it.
std::optional<AtspiNode> AtspiNode::embedded_at(int offset) const {
    return atspi_call(*app_, std::optional<AtspiNode>(), [&]() -> std::optional<AtspiNode> {
        AtspiHypertext* h = ATSPI_HYPERTEXT(acc_.get());
        GErrorPtr e;
        const int index = atspi_hypertext_get_link_index(h, offset, e.out());
        if (e || index < 0) return std::nullopt;
        // Each further round trip is counted here, so a full lookup shows as three calls.
        count_atspi_call();
        auto link = GRef<AtspiHyperlink>::adopt(atspi_hypertext_get_link(h, index, e.out()));
        if (e || !link) return std::nullopt;
        count_atspi_call();
        // Example: at offset 12 with link index 2, link 2 is fetched, then its object at anchor 0.
        auto object = GRef<AtspiAccessible>::adopt(atspi_hyperlink_get_object(link.get(), 0, e.out()));
        if (e || !object) return std::nullopt;
        return AtspiNode(std::move(object), app_);
    });
}

}  // namespace orvik::platform::linux_atspi
