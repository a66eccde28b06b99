// The focused element and its text attributes read through AT-SPI from the
// fixture app's text view, entry and selectable label.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/linux/atspi_accessibility.hpp"
#include "platform/linux/x11_frontmost.hpp"
#include "support/desktop_helpers.hpp"
#include "support/target_app.hpp"

namespace orvik::platform::linux_atspi {
namespace {

using linux_x11::X11Connection;
using linux_x11::X11Workspace;
using testing::TargetApp;
using testing::wait_until;

// Reads an attribute and returns it only when its variant holds T. A missing attribute and one of
// another type both give nullopt, so an EXPECT_EQ against the wanted value fails instead of
// std::get throwing.
template <class T>
std::optional<T> get(Element& e, std::string_view name) {
    auto v = e.attribute(name);
    if (!v) return std::nullopt;
    if (auto* t = std::get_if<T>(&*v)) return *t;
    return std::nullopt;
}

// True when r lies wholly within outer, with shared edges allowed. For example, r {10,10,5,5} fits
// in outer {0,0,15,15} because 10+5 <= 15, but a width of 6 would not.
bool inside(const Rect& r, const Rect& outer) {
    return r.x >= outer.x && r.y >= outer.y && r.x + r.width <= outer.x + outer.width &&
           r.y + r.height <= outer.y + outer.height;
}

// Each test gets a freshly started fixture app, an X11 connection, and an AtspiAccessibility whose
// frontmost callback asks the X11 workspace. window is the app's geometry as the app itself
// reports it, and it is the outer bound for every rectangle checked.
struct Accessibility : ::testing::Test {
    void SetUp() override {
        app = TargetApp::start();
        ASSERT_TRUE(app);
        conn = *X11Connection::open();
        workspace = std::make_unique<X11Workspace>(conn);
        // The callback reads workspace through this on every call, so workspace must be built
        // first.
        ax = make_accessibility();
        // Nothing can be read until start succeeds.
        ASSERT_TRUE(ax->start());
        window = *testing::parse_rect(app->command("geometry"));
    }
    std::unique_ptr<AtspiAccessibility> make_accessibility() {
        // Called on every lookup rather than once, so it follows the frontmost application as it
        // changes; it gives nullopt when X11 reports none.
        return std::make_unique<AtspiAccessibility>([this]() -> std::optional<std::int32_t> {
            auto f = workspace->frontmost_application();
            return f ? std::optional<std::int32_t>(f->pid) : std::nullopt;
        });
    }
    // Looks up the app's root element by pid, then reads its focused-element attribute. A missing
    // root, or a missing or mistyped attribute, becomes nullptr.
    ElementRef focused(AtspiAccessibility& a) {
        ElementRef root = a.application(app->pid());
        return root ? get<ElementRef>(*root, ax::kFocusedUIElement).value_or(nullptr) : nullptr;
    }
    // Waits until the app's focused element has the given role.
    ElementRef focused_with_role(const std::string& role) {
        ElementRef f;
        // The result of wait_until is not checked here. On timeout f keeps the last element
        // fetched, possibly null or with another role, and the callers' assertions catch that.
        wait_until([&] {
            f = focused(*ax);
            return f && get<std::string>(*f, ax::kRole) == role;
        });
        return f;
    }

    // Members are destroyed in reverse order, so ax and its workspace-reading callback go before
    // workspace, conn and app.
    std::unique_ptr<TargetApp> app;
    std::shared_ptr<X11Connection> conn;
    std::unique_ptr<X11Workspace> workspace;
    std::unique_ptr<AtspiAccessibility> ax;
    Rect window;
};

// The entry is set to "hello world", so its range 6..11 reads "world". The text view's "First" and
// the label's "quick" come from the fixture's own text.
TEST_F(Accessibility, ReadsTheSelectionOfEachKindOfTextWidget) {
    app->command("set entry " + testing::escape_text("hello world"));
    const struct {
        const char* widget;
        int start, end;
        const char* role;
        const char* selected;
        bool editable;
    } cases[] = {
        {"textview", 0, 5, "AXTextArea", "First", true},
        {"entry", 6, 11, "AXTextField", "world", true},
        {"label", 4, 9, "AXStaticText", "quick", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.widget);
        // For the entry case this sends "select entry 6 11".
        app->command("select " + std::string(c.widget) + " " + std::to_string(c.start) + " " + std::to_string(c.end));
        ElementRef f = focused_with_role(c.role);
        ASSERT_TRUE(f);
        EXPECT_EQ(get<std::string>(*f, ax::kSelectedText), c.selected);
        EXPECT_EQ(get<bool>(*f, ax::kEditable), c.editable);
        EXPECT_EQ(f->is_attribute_settable(ax::kValue), c.editable);
        // TextRange is start and length, so the entry case expects {6, 5}.
        EXPECT_EQ(get<TextRange>(*f, ax::kSelectedTextRange), (TextRange{c.start, c.end - c.start}));

        auto bounds = get<Rect>(*f, ax::kSelectionBounds);
        ASSERT_TRUE(bounds);
        EXPECT_GT(bounds->width, 1);
        EXPECT_GT(bounds->height, 1);
        EXPECT_TRUE(inside(*bounds, window)) << bounds->x << "," << bounds->y << " in " << window.x << "," << window.y;
        // Asking for the bounds of the same range must give exactly the rectangle the
        // selection-bounds attribute gave.
        auto for_range = f->parameterized_attribute(ax::kBoundsForRange, TextRange{c.start, c.end - c.start});
        ASSERT_TRUE(for_range);
        EXPECT_EQ(std::get<Rect>(*for_range), *bounds);

        // The chain has to hold: the selection inside the element's frame, and the frame inside
        // the window.
        auto frame = get<Rect>(*f, ax::kFrame);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(inside(*bounds, *frame));
        EXPECT_TRUE(inside(*frame, window));
    }
}

// Carets at 0, 3 and 6 on "abcdef" (6 is past the last character). Each gives an empty selected
// range at the caret, empty selected text and no selection bounds, yet bounds for the zero-length
// range must still be a box bigger than 1x1.
TEST_F(Accessibility, CaretBoundsWithNothingSelected) {
    app->command("set entry " + testing::escape_text("abcdef"));
    for (int caret : {0, 3, 6}) {  // start, middle, end of the text
        SCOPED_TRACE(caret);
        app->command("caret entry " + std::to_string(caret));
        ElementRef f;
        // Waits for the reported range to reach the caret, so values read before the caret command
        // landed are not checked.
        ASSERT_TRUE(wait_until([&] {
            f = focused(*ax);
            return f && get<TextRange>(*f, ax::kSelectedTextRange) == (TextRange{caret, 0});
        }));
        EXPECT_EQ(get<std::string>(*f, ax::kSelectedText), "");
        EXPECT_FALSE(f->attribute(ax::kSelectionBounds));
        auto box = f->parameterized_attribute(ax::kBoundsForRange, TextRange{caret, 0});
        ASSERT_TRUE(box);
        const Rect r = std::get<Rect>(*box);
        EXPECT_GT(r.width, 1);
        EXPECT_GT(r.height, 1);
        EXPECT_TRUE(inside(r, window));
    }
}

// Focus has to be followed both ways between the text view and the entry, not just on the first
// change.
TEST_F(Accessibility, FollowsFocusFromWidgetToWidget) {
    app->command("select textview 0 5");
    ASSERT_TRUE(focused_with_role("AXTextArea"));
    app->command("focus entry");
    EXPECT_TRUE(focused_with_role("AXTextField"));
    app->command("focus textview");
    EXPECT_TRUE(focused_with_role("AXTextArea"));
}

// Roles are kept between fetches and states are not: each step must show on
// the next fetch of the focused element (a stale cache never catches up).
TEST_F(Accessibility, TheRoleFollowsRoleChangesAndTheEditableState) {
    // The label is turned into a terminal role and back, and the text view is made non-editable
    // and editable again. Each step's expected role is what the next fetch must report.
    const struct {
        const char* command;
        const char* role;
    } steps[] = {
        {"select label 4 9", "AXStaticText"},  {"role label terminal", "AXTextArea"},
        {"role label label", "AXStaticText"},  {"select textview 0 5", "AXTextArea"},
        {"editable textview 0", "AXStaticText"}, {"editable textview 1", "AXTextArea"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        app->command(step.command);
        std::optional<std::string> role;
        // role lives outside the lambda so the failure message shows the last role read, or
        // "unread" when no element or role came back.
        EXPECT_TRUE(wait_until([&] {
            ElementRef f = focused(*ax);
            role = f ? get<std::string>(*f, ax::kRole) : std::nullopt;
            return role == step.role;
        })) << "the role stayed " << role.value_or("unread");
    }
}

// The first app's pid is kept, then the app is destroyed and a new one started. Selecting 0..9 of
// "Restarted text" must give "Restarted", and the old pid must stop resolving.
TEST_F(Accessibility, ARestartedApplicationIsFoundAgainAndTheGoneOneIsNot) {
    app->command("select textview 0 5");
    ASSERT_TRUE(focused_with_role("AXTextArea"));
    const auto gone = app->pid();
    app.reset();
    app = TargetApp::start();
    ASSERT_TRUE(app);
    app->command("set textview " + testing::escape_text("Restarted text"));
    app->command("select textview 0 9");
    ElementRef f = focused_with_role("AXTextArea");
    ASSERT_TRUE(f);
    EXPECT_EQ(get<std::string>(*f, ax::kSelectedText), "Restarted");
    // Polled, so only eventual disappearance of the old application is required.
    EXPECT_TRUE(wait_until([&] { return !ax->application(gone); })) << "the gone application still answers";
}

// The shared ax is used only to make sure the label has focus. The check itself is made with a
// second instance.
TEST_F(Accessibility, FindsTheFocusByWalkingWhenNoFocusEventWasSeen) {
    app->command("select label 4 9");
    ASSERT_TRUE(focused_with_role("AXStaticText"));
    // A fresh listener has seen no event: only the walk can find the label.
    auto fresh = make_accessibility();
    ASSERT_TRUE(fresh->start());
    // Zero events seen proves the focused element below could not come from a focus event.
    ASSERT_EQ(fresh->tracker()->events_seen(), 0u);
    ElementRef f = focused(*fresh);
    ASSERT_TRUE(f);
    EXPECT_EQ(get<std::string>(*f, ax::kRole), "AXStaticText");
    EXPECT_EQ(get<std::string>(*f, ax::kSelectedText), "quick");
}

// The system-wide element goes through the frontmost application, so the test first waits until
// X11 reports the fixture app in front. Range 6..10 of the text view reads "line".
TEST_F(Accessibility, TheDesktopWideElementReadsTheFrontmostApplication) {
    app->command("select textview 6 10");
    ASSERT_TRUE(focused_with_role("AXTextArea"));
    ASSERT_TRUE(wait_until([&] {
        auto f = workspace->frontmost_application();
        return f && f->pid == app->pid();
    }));
    ElementRef sys = ax->system_wide();
    ASSERT_TRUE(sys);
    auto f = get<ElementRef>(*sys, ax::kFocusedUIElement);
    ASSERT_TRUE(f && *f);
    EXPECT_EQ(get<std::string>(**f, ax::kSelectedText), "line");
}

// Its own pid, 0, a negative pid, and a pid 100000 above the app's (taken as unused) must all give
// no element.
TEST_F(Accessibility, NeverAsksItsOwnProcessOrAMissingOne) {
    EXPECT_FALSE(ax->application(std::int32_t(getpid())));
    EXPECT_FALSE(ax->application(0));
    EXPECT_FALSE(ax->application(-1));
    EXPECT_FALSE(ax->application(app->pid() + 100000));
}

// The value is written with multi-byte UTF-8 text, and the app must read back the same bytes.
TEST_F(Accessibility, SetsTheValueOfAnEditableField) {
    app->command("focus entry");
    ElementRef f = focused_with_role("AXTextField");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->set_attribute(ax::kValue, std::string("r\xc3\xa9sum\xc3\xa9 \xe2\x9c\x93")).ok());
    EXPECT_EQ(app->text_of("entry"), "r\xc3\xa9sum\xc3\xa9 \xe2\x9c\x93");
    // Nothing to switch per application on AT-SPI; anything else is refused.
    EXPECT_TRUE(f->set_attribute(ax::kManualAccessibility, true).ok());
    EXPECT_FALSE(f->set_attribute(ax::kRole, std::string("AXButton")).ok());
}

// After "hang 2500" the first read runs into the timeout. Later reads of the same element must
// fail at once, with no AT-SPI calls counted, while the cached role still answers.
TEST_F(Accessibility, AHungApplicationCostsOneTimeoutThenIsSkipped) {
    app->command("select textview 0 5");
    ElementRef f = focused_with_role("AXTextArea");
    ASSERT_TRUE(f);
    app->command("hang 2500");
    EXPECT_FALSE(f->attribute(ax::kFrame));  // runs into the timeout
    const auto calls = atspi_call_count();
    EXPECT_FALSE(f->attribute(ax::kSelectedText));
    EXPECT_FALSE(f->attribute(ax::kSelectedTextRange));
    // What the element read before the hang it still answers, without a call.
    EXPECT_EQ(get<std::string>(*f, ax::kRole), "AXTextArea");
    EXPECT_EQ(atspi_call_count(), calls) << "calls went to a silent application";
    // The registry still answers; the application's focus is not asked for.
    ElementRef root = ax->application(app->pid());
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->attribute(ax::kFocusedUIElement));
}

}  // namespace
}  // namespace orvik::platform::linux_atspi
