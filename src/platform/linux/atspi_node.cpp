#include "platform/linux/atspi_node.hpp"

#include <algorithm>

#include "platform/linux/atspi_object_facts.hpp"
#include "platform/utf8_text.hpp"

namespace orvik::platform::linux_atspi {
namespace {

constexpr StateBits bit(AtspiStateType t) { return StateBits(1) << unsigned(t); }

// Frees a GError the library handed out; true when there was none.
bool no_error(GError*& e) {
    bool ok = e == nullptr;
    g_clear_error(&e);
    return ok;
}

std::optional<Rect> take_rect(AtspiRect* r, GError*& e) {
    std::optional<Rect> out;
    if (no_error(e) && r) out = Rect{double(r->x), double(r->y), double(r->width), double(r->height)};
    g_free(r);
    return out;
}

}  // namespace

bool has_state(StateBits s, AtspiStateType t) { return (s & bit(t)) != 0; }

AtspiNode::AtspiNode(GRef<AtspiAccessible> accessible, AppLinkRef app) : acc_(std::move(accessible)), app_(std::move(app)) {}

bool AtspiNode::alive() const {
    AtspiApplication* a = ATSPI_OBJECT(acc_.get())->app;
    return a && a->bus && (app_->bus_name.empty() || (a->bus_name && app_->bus_name == a->bus_name));
}

void AtspiNode::count_hidden_refresh() const {
    if (acc_.get()->states && !(acc_.get()->cached_properties & ATSPI_CACHE_STATES)) count_atspi_call();
}

StateBits AtspiNode::states() const {
    if (!alive()) return bit(ATSPI_STATE_DEFUNCT);
    return atspi_call(*app_, bit(ATSPI_STATE_DEFUNCT), [&] {
        count_hidden_refresh();
        // Read from the set as handed out: asking the set itself
        // (atspi_state_set_contains) may go back to the application.
        AtspiStateSet* s = atspi_accessible_get_state_set(acc_.get());
        StateBits bits = s ? StateBits(s->states) : bit(ATSPI_STATE_DEFUNCT);
        if (s) g_object_unref(s);
        return bits;
    });
}

std::optional<AtspiRole> AtspiNode::role() const {
    ObjectFacts& f = facts_of(acc_.get());
    if (f.role) return f.role;
    f.role = atspi_call(*app_, std::optional<AtspiRole>(), [&]() -> std::optional<AtspiRole> {
        count_hidden_refresh();
        GError* e = nullptr;
        AtspiRole r = atspi_accessible_get_role(acc_.get(), &e);
        if (!no_error(e)) return std::nullopt;
        return r;
    });
    return f.role;
}

bool AtspiNode::has_text() const {
    ObjectFacts& f = facts_of(acc_.get());
    if (!f.has_text) {
        if (app_->silent()) return false;
        f.has_text = atspi_call(*app_, std::optional<bool>(), [&]() -> std::optional<bool> {
            count_hidden_refresh();
            AtspiText* t = atspi_accessible_get_text_iface(acc_.get());
            if (t) g_object_unref(t);
            return t != nullptr;
        });
    }
    return f.has_text.value_or(false);
}

bool AtspiNode::has_editable_text() const {
    ObjectFacts& f = facts_of(acc_.get());
    if (!f.has_editable_text) {
        if (app_->silent()) return false;
        f.has_editable_text = atspi_call(*app_, std::optional<bool>(), [&]() -> std::optional<bool> {
            count_hidden_refresh();
            AtspiEditableText* t = atspi_accessible_get_editable_text_iface(acc_.get());
            if (t) g_object_unref(t);
            return t != nullptr;
        });
    }
    return f.has_editable_text.value_or(false);
}

// The object itself stands for its Text interface (libatspi's interface
// getters hand back the same object after asking which interfaces it has).
AtspiText* AtspiNode::text_iface() const { return has_text() ? ATSPI_TEXT(acc_.get()) : nullptr; }

std::optional<int> AtspiNode::child_count() const {
    return atspi_call(*app_, std::optional<int>(), [&]() -> std::optional<int> {
        count_hidden_refresh();
        GError* e = nullptr;
        int n = atspi_accessible_get_child_count(acc_.get(), &e);
        if (!no_error(e) || n < 0) return std::nullopt;
        return n;
    });
}

std::optional<AtspiNode> AtspiNode::child(int index) const {
    return atspi_call(*app_, std::optional<AtspiNode>(), [&]() -> std::optional<AtspiNode> {
        count_hidden_refresh();
        GError* e = nullptr;
        AtspiAccessible* c = atspi_accessible_get_child_at_index(acc_.get(), index, &e);
        if (!no_error(e) || !c) {
            if (c) g_object_unref(c);
            return std::nullopt;
        }
        return AtspiNode(GRef<AtspiAccessible>::adopt(c), app_);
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
        GError* e = nullptr;
        AtspiRange* r = atspi_text_get_selection(t, 0, &e);
        std::optional<TextSelection> out;
        if (no_error(e) && r) {
            if (r->start_offset >= 0 && r->end_offset > r->start_offset) out = TextSelection{r->start_offset, r->end_offset};
            else out = TextSelection{};
        }
        g_free(r);
        return out;
    });
    if (first) return first;
    auto n = atspi_call(*app_, std::optional<int>(), [&]() -> std::optional<int> {
        GError* e = nullptr;
        int v = atspi_text_get_n_selections(t, &e);
        if (!no_error(e)) return std::nullopt;
        return v;
    });
    if (n && *n <= 0) return TextSelection{};
    return std::nullopt;
}

std::optional<int> AtspiNode::caret() const {
    AtspiText* t = text_iface();
    if (!t) return std::nullopt;
    return atspi_call(*app_, std::optional<int>(), [&]() -> std::optional<int> {
        GError* e = nullptr;
        int c = atspi_text_get_caret_offset(t, &e);
        if (!no_error(e) || c < 0) return std::nullopt;
        return c;
    });
}

std::optional<std::string> AtspiNode::text(int start, int end) const {
    AtspiText* t = text_iface();
    if (!t) return std::nullopt;
    return atspi_call(*app_, std::optional<std::string>(), [&]() -> std::optional<std::string> {
        GError* e = nullptr;
        gchar* s = atspi_text_get_text(t, start, end, &e);
        std::optional<std::string> out;
        if (no_error(e) && s) out = utf8_lossy(s);  // the application's bytes, not always UTF-8
        g_free(s);
        return out;
    });
}

std::optional<Rect> AtspiNode::range_extents(int start, int end) const {
    AtspiText* t = text_iface();
    if (!t) return std::nullopt;
    return atspi_call(*app_, std::optional<Rect>(), [&] {
        GError* e = nullptr;
        AtspiRect* r = atspi_text_get_range_extents(t, start, end, ATSPI_COORD_TYPE_SCREEN, &e);
        return take_rect(r, e);
    });
}

std::optional<Rect> AtspiNode::character_extents(int offset) const {
    AtspiText* t = text_iface();
    if (!t) return std::nullopt;
    return atspi_call(*app_, std::optional<Rect>(), [&] {
        GError* e = nullptr;
        AtspiRect* r = atspi_text_get_character_extents(t, offset, ATSPI_COORD_TYPE_SCREEN, &e);
        return take_rect(r, e);
    });
}

// The Component interface is not asked for first: an object without it
// fails the call, which costs the same one round trip.
std::optional<Rect> AtspiNode::frame() const {
    return atspi_call(*app_, std::optional<Rect>(), [&]() -> std::optional<Rect> {
        GError* e = nullptr;
        AtspiRect* r = atspi_component_get_extents(ATSPI_COMPONENT(acc_.get()), ATSPI_COORD_TYPE_SCREEN, &e);
        return take_rect(r, e);
    });
}

bool AtspiNode::set_text(const std::string& text) const {
    if (!has_editable_text()) return false;
    return atspi_call(*app_, false, [&] {
        GError* e = nullptr;
        gboolean ok = atspi_editable_text_set_text_contents(ATSPI_EDITABLE_TEXT(acc_.get()), text.c_str(), &e);
        return no_error(e) && ok;
    });
}

}  // namespace orvik::platform::linux_atspi
