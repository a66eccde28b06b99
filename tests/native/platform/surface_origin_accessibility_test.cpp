/*
 * Tests SurfaceOriginAccessibility, which wraps another Accessibility whose rectangles are
 * relative to the window. It asks a callback for the window origin by pid, and a second callback
 * supplies the pid used for system_wide. Every element it hands out shifts its rectangle
 * attributes by that origin, including elements reached through focus or children. When the origin
 * is unknown, rectangles come back empty while all other attributes pass through as they are.
 */
#include "platform/sway/surface_origin_accessibility.hpp"

#include <gtest/gtest.h>

#include "support/sim_desktop.hpp"

namespace orvik::platform::sway {
namespace {

using testing::SimDesktop;
using testing::SimElement;

// An accessibility tree whose extents are window-relative, as AT-SPI answers on Wayland.
class WindowRelative : public Accessibility {
public:
    explicit WindowRelative(ElementRef app) : app_(std::move(app)) {}
    // The same app element is returned for any pid and for system_wide.
    ElementRef application(std::int32_t) override { return app_; }
    ElementRef system_wide() override { return app_; }

private:
    ElementRef app_;
};

TEST(SurfaceOriginAccessibility, PutsEveryRectangleOnTheLayoutThroughTheElementsHandedOut) {
    SimDesktop sim;
    auto field = std::make_shared<SimElement>(sim, "field");
    field->with(ax::kSelectionBounds, Rect{10, 20, 40, 16});
    field->with(ax::kFrame, Rect{0, 0, 300, 200});  // "unknown" stays unknown
    field->parameterized[std::string(ax::kBoundsForRange)] = Rect{12, 20, 8, 16};
    auto app = std::make_shared<SimElement>(sim, "app");
    app->with(ax::kFocusedUIElement, ElementRef(field));
    app->with(ax::kChildren, ElementList{field});
    WindowRelative inner(app);
    std::int32_t asked = 0;
    SurfaceOriginAccessibility moved(
        inner, [&](std::int32_t pid) { return asked = pid, std::optional<Point>(Point{2, 25}); }, [] { return 77; });

    ElementRef a = moved.application(41);
    EXPECT_EQ(asked, 41);
    auto focused = std::get<ElementRef>(*a->attribute(ax::kFocusedUIElement));
    // Selection bounds at (10,20) move by (2,25) to (12,45), and the width and height stay.
    EXPECT_EQ(std::get<Rect>(*focused->attribute(ax::kSelectionBounds)), (Rect{12, 45, 40, 16}));
    EXPECT_EQ(std::get<Rect>(*focused->attribute(ax::kFrame)), (Rect{0, 0, 300, 200}));
    EXPECT_EQ(std::get<Rect>(*focused->parameterized_attribute(ax::kBoundsForRange, TextRange{0, 1})),
              (Rect{14, 45, 8, 16}));
    // A child reached through kChildren is wrapped as well, so its bounds shift the same way.
    auto child = std::get<ElementList>(*a->attribute(ax::kChildren)).at(0);
    EXPECT_EQ(std::get<Rect>(*child->attribute(ax::kSelectionBounds)), (Rect{12, 45, 40, 16}));

    (void)moved.system_wide();
    // system_wide asks for the origin of the pid that the second callback gives.
    EXPECT_EQ(asked, 77);
}

// A rectangle relative to a window nobody knows the place of would put the panel anywhere.
TEST(SurfaceOriginAccessibility, AnswersNoRectangleWhenTheWindowIsUnknownAndEverythingElseAsItIs) {
    SimDesktop sim;
    auto field = std::make_shared<SimElement>(sim, "field");
    field->with(ax::kSelectionBounds, Rect{10, 20, 40, 16});
    field->with(ax::kSelectedText, std::string("First"));
    field->parameterized[std::string(ax::kBoundsForRange)] = Rect{12, 20, 8, 16};
    auto app = std::make_shared<SimElement>(sim, "app");
    app->with(ax::kFrame, Rect{5, 5, 300, 200});
    app->with(ax::kFocusedUIElement, ElementRef(field));
    WindowRelative inner(app);
    // The origin callback never finds the window.
    SurfaceOriginAccessibility moved(inner, [](std::int32_t) { return std::optional<Point>(); }, [] { return 0; });

    ElementRef a = moved.application(41);
    // Even the application's own frame is withheld.
    EXPECT_FALSE(a->attribute(ax::kFrame));
    auto focused = std::get<ElementRef>(*a->attribute(ax::kFocusedUIElement));
    EXPECT_FALSE(focused->attribute(ax::kSelectionBounds));
    EXPECT_FALSE(focused->parameterized_attribute(ax::kBoundsForRange, TextRange{0, 1}));
    // Attributes that are not rectangles, such as the selected text, pass through unchanged.
    EXPECT_EQ(std::get<std::string>(*focused->attribute(ax::kSelectedText)), "First");
    // Elements reached from system_wide follow the same rule.
    EXPECT_FALSE(std::get<ElementRef>(*moved.system_wide()->attribute(ax::kFocusedUIElement))
                     ->attribute(ax::kSelectionBounds));
}

}  // namespace
}  // namespace orvik::platform::sway
