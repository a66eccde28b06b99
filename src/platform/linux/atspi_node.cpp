#include "platform/linux/atspi_node.hpp"

#include <algorithm>

#include "platform/utf8_text.hpp"

namespace orvik::platform::linux_atspi {
namespace {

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

bool has_state(AtspiStateSet* s, AtspiStateType t) { return s && atspi_state_set_contains(s, t); }

AtspiNode::AtspiNode(GRef<AtspiAccessible> accessible, AppLinkRef app) : acc_(std::move(accessible)), app_(std::move(app)) {}

GRef<AtspiStateSet> AtspiNode::states() const {
    return atspi_call(*app_, GRef<AtspiStateSet>(), [&] {
        // States change under us (focus, editability): never from the cache.
        atspi_accessible_clear_cache(acc_.get());
        return GRef<AtspiStateSet>::adopt(atspi_accessible_get_state_set(acc_.get()));
    });
}

std::optional<AtspiRole> AtspiNode::role() const {
    return atspi_call(*app_, std::optional<AtspiRole>(), [&]() -> std::optional<AtspiRole> {
        GError* e = nullptr;
        AtspiRole r = atspi_accessible_get_role(acc_.get(), &e);
        if (!no_error(e)) return std::nullopt;
        return r;
    });
}

GRef<AtspiText> AtspiNode::text_iface() const {
    if (!text_) {
        if (app_->silent()) return {};
        text_ = atspi_call(*app_, GRef<AtspiText>(),
                           [&] { return GRef<AtspiText>::adopt(atspi_accessible_get_text_iface(acc_.get())); });
    }
    return *text_;
}

bool AtspiNode::has_text() const { return bool(text_iface()); }

bool AtspiNode::has_editable_text() const {
    return atspi_call(*app_, false, [&] {
        AtspiEditableText* t = atspi_accessible_get_editable_text_iface(acc_.get());
        if (t) g_object_unref(t);
        return t != nullptr;
    });
}

std::optional<int> AtspiNode::child_count() const {
    return atspi_call(*app_, std::optional<int>(), [&]() -> std::optional<int> {
        GError* e = nullptr;
        int n = atspi_accessible_get_child_count(acc_.get(), &e);
        if (!no_error(e) || n < 0) return std::nullopt;
        return n;
    });
}

std::optional<AtspiNode> AtspiNode::child(int index) const {
    return atspi_call(*app_, std::optional<AtspiNode>(), [&]() -> std::optional<AtspiNode> {
        GError* e = nullptr;
        AtspiAccessible* c = atspi_accessible_get_child_at_index(acc_.get(), index, &e);
        if (!no_error(e) || !c) {
            if (c) g_object_unref(c);
            return std::nullopt;
        }
        return AtspiNode(GRef<AtspiAccessible>::adopt(c), app_);
    });
}

std::optional<TextSelection> AtspiNode::first_selection() const {
    GRef<AtspiText> t = text_iface();
    if (!t) return std::nullopt;
    auto n = atspi_call(*app_, std::optional<int>(), [&]() -> std::optional<int> {
        GError* e = nullptr;
        int v = atspi_text_get_n_selections(t.get(), &e);
        if (!no_error(e)) return std::nullopt;
        return v;
    });
    if (!n) return std::nullopt;
    if (*n <= 0) return TextSelection{};
    return atspi_call(*app_, std::optional<TextSelection>(), [&]() -> std::optional<TextSelection> {
        GError* e = nullptr;
        AtspiRange* r = atspi_text_get_selection(t.get(), 0, &e);
        std::optional<TextSelection> out;
        if (no_error(e) && r) out = TextSelection{r->start_offset, std::max(r->start_offset, r->end_offset)};
        g_free(r);
        return out;
    });
}

std::optional<int> AtspiNode::caret() const {
    GRef<AtspiText> t = text_iface();
    if (!t) return std::nullopt;
    return atspi_call(*app_, std::optional<int>(), [&]() -> std::optional<int> {
        GError* e = nullptr;
        int c = atspi_text_get_caret_offset(t.get(), &e);
        if (!no_error(e) || c < 0) return std::nullopt;
        return c;
    });
}

std::optional<int> AtspiNode::character_count() const {
    GRef<AtspiText> t = text_iface();
    if (!t) return std::nullopt;
    return atspi_call(*app_, std::optional<int>(), [&]() -> std::optional<int> {
        GError* e = nullptr;
        int n = atspi_text_get_character_count(t.get(), &e);
        if (!no_error(e) || n < 0) return std::nullopt;
        return n;
    });
}

std::optional<std::string> AtspiNode::text(int start, int end) const {
    GRef<AtspiText> t = text_iface();
    if (!t) return std::nullopt;
    return atspi_call(*app_, std::optional<std::string>(), [&]() -> std::optional<std::string> {
        GError* e = nullptr;
        gchar* s = atspi_text_get_text(t.get(), start, end, &e);
        std::optional<std::string> out;
        if (no_error(e) && s) out = utf8_lossy(s);  // the application's bytes, not always UTF-8
        g_free(s);
        return out;
    });
}

std::optional<Rect> AtspiNode::range_extents(int start, int end) const {
    GRef<AtspiText> t = text_iface();
    if (!t) return std::nullopt;
    return atspi_call(*app_, std::optional<Rect>(), [&] {
        GError* e = nullptr;
        AtspiRect* r = atspi_text_get_range_extents(t.get(), start, end, ATSPI_COORD_TYPE_SCREEN, &e);
        return take_rect(r, e);
    });
}

std::optional<Rect> AtspiNode::character_extents(int offset) const {
    GRef<AtspiText> t = text_iface();
    if (!t) return std::nullopt;
    return atspi_call(*app_, std::optional<Rect>(), [&] {
        GError* e = nullptr;
        AtspiRect* r = atspi_text_get_character_extents(t.get(), offset, ATSPI_COORD_TYPE_SCREEN, &e);
        return take_rect(r, e);
    });
}

std::optional<Rect> AtspiNode::frame() const {
    return atspi_call(*app_, std::optional<Rect>(), [&]() -> std::optional<Rect> {
        AtspiComponent* c = atspi_accessible_get_component_iface(acc_.get());
        if (!c) return std::nullopt;
        GError* e = nullptr;
        AtspiRect* r = atspi_component_get_extents(c, ATSPI_COORD_TYPE_SCREEN, &e);
        g_object_unref(c);
        return take_rect(r, e);
    });
}

bool AtspiNode::set_text(const std::string& text) const {
    return atspi_call(*app_, false, [&] {
        AtspiEditableText* t = atspi_accessible_get_editable_text_iface(acc_.get());
        if (!t) return false;
        GError* e = nullptr;
        gboolean ok = atspi_editable_text_set_text_contents(t, text.c_str(), &e);
        g_object_unref(t);
        return no_error(e) && ok;
    });
}

}  // namespace orvik::platform::linux_atspi
