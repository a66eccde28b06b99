/*
 * Wraps accessibility elements so that every Rect they answer is shifted by a window origin.
 * application and system_wide look up that origin for a pid through origin_of_ and wrap the inner
 * root with moved_by. Each wrapped element also wraps the elements and element lists it hands out
 * with the same origin, so the shift reaches the whole tree. Settability queries and setters pass
 * through unchanged.
 */
#include "platform/sway/surface_origin_accessibility.hpp"

namespace orvik::platform::sway {
namespace {

class MovedElement final : public Element {
public:
    MovedElement(ElementRef inner, std::optional<Point> origin) : inner_(std::move(inner)), origin_(origin) {}
    std::optional<AxValue> attribute(std::string_view name) override { return move(inner_->attribute(name)); }
    std::optional<AxValue> parameterized_attribute(std::string_view name, const AxValue& parameter) override {
        return move(inner_->parameterized_attribute(name, parameter));
    }
    std::optional<bool> is_attribute_settable(std::string_view name) override {
        return inner_->is_attribute_settable(name);
    }
    Status set_attribute(std::string_view name, const AxValue& value) override {
        return inner_->set_attribute(name, value);
    }

private:
    // Values that are not a Rect, an element or an element list pass unchanged. With origin (100,
    // 50), a Rect at (10, 20) becomes (110, 70) and one at (0, 0) stays put; with no origin, any
    // Rect becomes nullopt.
    std::optional<AxValue> move(std::optional<AxValue> v) const {
        if (!v) return v;
        if (auto* r = std::get_if<Rect>(&*v)) {
            if (!origin_) return std::nullopt;
            if (!(r->x == 0 && r->y == 0)) {
                r->x += origin_->x;
                r->y += origin_->y;
            }
        } else if (auto* e = std::get_if<ElementRef>(&*v)) {
            *e = moved_by(std::move(*e), origin_);
        } else if (auto* list = std::get_if<ElementList>(&*v)) {
            for (ElementRef& each : *list) each = moved_by(std::move(each), origin_);
        }
        return v;
    }

    ElementRef inner_;
    std::optional<Point> origin_;
};

}  // namespace

ElementRef moved_by(ElementRef element, std::optional<Point> origin) {
    // A null element stays null instead of getting a wrapper.
    if (!element) return element;
    return std::make_shared<MovedElement>(std::move(element), origin);
}

ElementRef SurfaceOriginAccessibility::application(std::int32_t pid) {
    ElementRef app = inner_.application(pid);
    return app ? moved_by(std::move(app), origin_of_(pid)) : app;
}

ElementRef SurfaceOriginAccessibility::system_wide() {
    ElementRef root = inner_.system_wide();
    // The system-wide root takes the origin of whichever pid focused_pid_ returns at the time of
    // this call.
    return root ? moved_by(std::move(root), origin_of_(focused_pid_())) : root;
}

}  // namespace orvik::platform::sway
