/*
 * These tests run platform::capture on the simulated desktop and check each part of its result.
 * They cover the choice of the front app's window, the accessibility attributes switched on for
 * the app, and whether the focused element is an input. They also cover which rectangle becomes
 * the anchor, where the selected text comes from, and whether the clipboard is put back
 * afterwards. The selected text can come from the element, the primary selection or a copy chord
 * through the clipboard. run() calls capture with user_chords and relies on the simulated desktop
 * calling back before capture returns.
 */
#include "platform/capture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>

#include "support/sim_desktop.hpp"

namespace orvik {
namespace {

using platform::ElementList;
using platform::Rect;
using platform::TextRange;
using testing::SimDesktop;
using testing::SimElement;
using testing::SimElementRef;
namespace ax = platform::ax;

// "Notes" (pid 42) is in front with one 800 x 600 window; the pointer is at (500, 400).
class Capture : public ::testing::Test {
protected:
    // Pid 7 has a full-screen window and owns the clipboard, which lets the tests check that the
    // clipboard and its owner come back after a copy.
    void SetUp() override {
        sim.add_app(7, "Finder");
        sim.add_app(42, "Notes");
        sim.add_window(7, {0, 0, 1920, 1080}, 1, "Finder");
        sim.add_window(42, {100, 100, 800, 600}, 99, "Notes");
        sim.bring_to_front(42);
        sim.pointer = platform::Point{500, 400};
        sim.clipboard = "old clipboard";
        sim.clipboard_owner = platform::SelectionOwner{7, "Finder"};
    }

    SimElement& app() { return *sim.app_named("Notes")->element; }
    // Gives Notes a focused element and answers it.
    SimElement& focus(SimElementRef el) {
        app().with(ax::kFocusedUIElement, platform::ElementRef(el));
        return *el;
    }
    SimElementRef text_field() {
        // The text field role with editable set to true is enough for the element to count as an
        // input.
        auto el = sim.element("field");
        el->with(ax::kRole, std::string(ax::kRoleTextField)).with(ax::kEditable, true);
        return el;
    }
    platform::CaptureResult run() {
        platform::Desktop d = sim.desktop();
        std::optional<platform::CaptureResult> out;
        platform::capture(d, [&](platform::CaptureResult r) { out = std::move(r); }, user_chords);
        EXPECT_TRUE(out) << "the simulated desktop answers at once";
        // If capture never calls back, a default CaptureResult is returned after the expectation
        // has failed.
        return out.value_or(platform::CaptureResult{});
    }

    SimDesktop sim;
    // A null Json means the user supplied no key chords.
    Json user_chords;
};

TEST_F(Capture, ChoosesTheFrontmostApplicationsFirstUsableWindow) {
    // Each entry holds a pid, bounds, an owner name and a window number, and each of these may be
    // of the wrong type or missing. Entries of another pid, with width 40 or height 49, with the
    // pid as text, or without a number are skipped.
    sim.windows.clear();
    sim.add_window(7, {0, 0, 1920, 1080}, 1, "Finder");    // another app
    sim.add_window(42, {0, 0, 40, 600}, 2, "Notes");       // too narrow
    sim.add_window(42, {0, 0, 600, 49}, 3, "Notes");       // too low
    sim.windows.push_back({std::string("42"), Rect{0, 0, 800, 600}, std::string("Notes"), std::int64_t{4}});  // pid as text
    sim.windows.push_back({std::int64_t{42}, Rect{0, 0, 800, 600}, std::string("Wrong"), std::monostate{}});   // no number
    sim.windows.push_back({std::int64_t{42}, std::monostate{}, std::monostate{}, std::int64_t{1234567890123}});
    auto r = run();
    EXPECT_EQ(r.pid, 42);
    // The chosen entry has neither bounds nor a name, yet it is used. Its 64-bit number is given
    // as a decimal string.
    EXPECT_EQ(r.window_id, "1234567890123");
    EXPECT_EQ(r.app_name, "");  // the chosen entry has no owner name
}

TEST_F(Capture, OnlySmallWindowsGiveUnknownAndTheShiftedPointer) {
    sim.windows.clear();
    sim.add_window(42, {0, 0, 49, 600}, 2, "Notes");
    sim.add_window(42, {0, 0, 600, 10}, 3, "Notes");
    focus(text_field()).with(ax::kSelectedText, std::string("never read"));
    auto r = run();
    // Width 49 and height 10 are both too small, so no window is usable. The app is then neither
    // prepared nor read.
    EXPECT_EQ(r.app_name, "unknown");
    EXPECT_EQ(r.window_id, "");
    EXPECT_EQ(r.pid, 0);
    EXPECT_TRUE(app().set_calls.empty()) << "the application is not prepared";
    EXPECT_FALSE(app().attributes_read.count(std::string(ax::kFocusedUIElement))) << "no selection reads";
    ASSERT_TRUE(r.anchor);
    // The anchor is a zero-size rectangle at the pointer moved 75 to the left: 500 − 75 = 425.
    EXPECT_EQ(*r.anchor, (Rect{425, 400, 0, 0}));
}

TEST_F(Capture, PointerAtOrLeftOf75IsNotShifted) {
    sim.windows.clear();
    // At x 75 and at x 10 the pointer is not moved, and without a pointer there is no anchor.
    for (double x : {75.0, 10.0}) {
        sim.pointer = platform::Point{x, 30};
        EXPECT_EQ(*run().anchor, (Rect{x, 30, 0, 0}));
    }
    sim.pointer.reset();
    EXPECT_FALSE(run().anchor);
}

TEST_F(Capture, WindowListValuesOfOtherTypesAreReportedAndSkipped) {
    sim.windows.clear();
    sim.windows.push_back({platform::UnsupportedNumber{6}, Rect{0, 0, 800, 600}, std::string("Notes"), std::int64_t{5}});
    sim.windows.push_back({std::int64_t{42}, Rect{0, 0, 800, 600}, platform::UnexpectedType{18}, std::int64_t{6}});
    ::testing::internal::CaptureStderr();
    auto r = run();
    // Number types that cannot be read and values of an unexpected type are reported on stderr.
    // The entry with an unreadable pid is skipped, while an unreadable name only leaves app_name
    // empty.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unsupported Number of typeId: 6\nUnexpected type: 18\n");
    EXPECT_EQ(r.window_id, "6");
    EXPECT_EQ(r.app_name, "");
}

TEST_F(Capture, SwitchesOnTheAccessibilityAttributesOfTheApplication) {
    run();
    // Enhanced user interface is set first, then manual accessibility is set to true.
    ASSERT_EQ(app().set_calls.size(), 2u);
    EXPECT_EQ(app().set_calls[0].first, ax::kEnhancedUserInterface);
    EXPECT_EQ(app().set_calls[1].first, ax::kManualAccessibility);
    EXPECT_EQ(app().set_calls[1].second, platform::AxValue(true));
}

// setup changes the focused element and the desktop, and anchor is the rectangle expected from
// them.
struct AnchorCase {
    const char* name;
    std::function<void(SimElement&, SimDesktop&)> setup;
    std::optional<Rect> anchor;
};

// This gives gtest the case's name when it prints the parameter.
void PrintTo(const AnchorCase& c, std::ostream* os) { *os << c.name; }

class AnchorSources : public Capture, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(AnchorSources, PicksTheFirstUsableRectangle) {
    auto field = sim.element("field");
    // The element is static text, not an input, and the anchor is still looked for on it.
    field->with(ax::kRole, std::string("AXStaticText"));
    GetParam().setup(*field, sim);
    focus(field);
    EXPECT_EQ(run().anchor, GetParam().anchor);
}

// On the application's window (100, 100, 800 x 600).
const Rect kSel{110, 120, 100, 18}, kRange{130, 140, 90, 16}, kFrame{150, 160, 400, 200};

// The element gets a selected range of {3, 5}, and the bounds-for-range query answers with r.
void set_range(SimElement& e, Rect r) {
    e.with(ax::kSelectedTextRange, TextRange{3, 5});
    e.parameterized[std::string(ax::kBoundsForRange)] = r;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnchorSources,
    ::testing::Values(
        AnchorCase{"selection_bounds",
                   [](SimElement& e, SimDesktop&) {
                       // Selection bounds come first even when a range and a frame are present as
                       // well.
                       e.with(ax::kSelectionBounds, kSel).with(ax::kFrame, kFrame);
                       set_range(e, kRange);
                   },
                   kSel},
        AnchorCase{"zero_by_zero_selection_uses_range",
                   [](SimElement& e, SimDesktop&) {
                       // A zero-size selection is passed over for the range bounds.
                       e.with(ax::kSelectionBounds, Rect{10, 20, 0, 0});
                       set_range(e, kRange);
                   },
                   kRange},
        AnchorCase{"one_by_one_selection_uses_frame",
                   [](SimElement& e, SimDesktop&) {
                       // A 1 x 1 selection is passed over too. With no range, the frame is used.
                       e.with(ax::kSelectionBounds, Rect{10, 20, 1, 1}).with(ax::kFrame, kFrame);
                   },
                   kFrame},
        AnchorCase{"selection_at_origin_uses_range",
                   [](SimElement& e, SimDesktop&) {
                       // A rectangle at the origin is not taken as a place on screen.
                       e.with(ax::kSelectionBounds, Rect{0, 0, 100, 18});
                       set_range(e, kRange);
                   },
                   kRange},
        AnchorCase{"selection_at_origin_then_pointer",
                   [](SimElement& e, SimDesktop&) { e.with(ax::kSelectionBounds, Rect{0, 0, 100, 18}); },
                   Rect{500, 400, 0, 0}},
        AnchorCase{"selection_at_origin_without_pointer",
                   [](SimElement& e, SimDesktop& s) {
                       // With every source rejected and no pointer, there is no anchor at all.
                       e.with(ax::kSelectionBounds, Rect{0, 0, 100, 18});
                       s.pointer.reset();
                   },
                   std::nullopt},
        AnchorCase{"range_at_origin_uses_frame",
                   [](SimElement& e, SimDesktop&) {
                       // A range at the origin is rejected in the same way, and the frame follows.
                       set_range(e, Rect{0, 0, 90, 16});
                       e.with(ax::kFrame, kFrame);
                   },
                   kFrame},
        AnchorCase{"frame_900_wide_gives_shifted_pointer",
                   [](SimElement& e, SimDesktop&) { e.with(ax::kFrame, Rect{50, 60, 900, 200}); },
                   Rect{425, 400, 0, 0}},
        AnchorCase{"selection_301_high_is_dropped",
                   [](SimElement& e, SimDesktop&) { e.with(ax::kSelectionBounds, Rect{10, 20, 100, 301}); },
                   Rect{425, 400, 0, 0}},
        AnchorCase{"boxes_off_the_window_in_window_coordinates_give_the_pointer",
                   [](SimElement& e, SimDesktop&) {
                       // These rectangles lie outside the app's window at (100, 100), so all are
                       // passed over. This case expects the unmoved pointer, while the 900-wide
                       // frame and the 301-high selection expect the pointer moved left.
                       e.with(ax::kSelectionBounds, Rect{10, 20, 100, 18}).with(ax::kFrame, Rect{0, 10, 630, 80});
                       set_range(e, Rect{10, 20, 100, 18});
                   },
                   Rect{500, 400, 0, 0}},
        AnchorCase{"rectangle_of_another_type_is_skipped",
                   [](SimElement& e, SimDesktop&) {
                       // A value that is not a rectangle is skipped, and the next source is used.
                       e.with(ax::kSelectionBounds, std::string("not a rect")).with(ax::kFrame, kFrame);
                   },
                   kFrame}),
    [](const ::testing::TestParamInfo<AnchorCase>& info) { return std::string(info.param.name); });

TEST_F(Capture, RangeBoundsAreAskedWithTheSelectedRange) {
    auto field = text_field();
    set_range(*field, kRange);
    focus(field);
    run();
    // The bounds query is made once, with the element's own selected range as its parameter.
    ASSERT_EQ(field->parameters_seen.size(), 1u);
    EXPECT_EQ(field->parameters_seen[0], platform::AxValue(TextRange{3, 5}));
}

TEST_F(Capture, EditableFocusKeepsTheSelectionAndLeavesTheClipboardAlone) {
    focus(text_field()).with(ax::kSelectedText, std::string("picked"));
    auto r = run();
    EXPECT_TRUE(r.is_input_focused);
    EXPECT_EQ(r.selected_text, "picked");
    // When an input holds the focus, its selected text is read through accessibility. The
    // clipboard is neither read nor written.
    EXPECT_EQ(sim.clipboard_reads, 0);
    EXPECT_EQ(sim.copies, 0);
}

// Nothing of a password field is read: not its text, not where its selection or
// caret ends (that tells the length); it is placed by its frame.
TEST_F(Capture, APasswordFieldIsAnInputOfWhichNothingIsRead) {
    // Its selection, bounds and range are all set, so a read of any of them would show in
    // attributes_read.
    auto secure = sim.element("secure");
    secure->with(ax::kRole, std::string(ax::kRoleSecureTextField))
        .with(ax::kSelectedText, std::string("hunter2secret"))
        .with(ax::kSelectionBounds, Rect{300, 200, 60, 16})
        .with(ax::kSelectedTextRange, std::string("0-13"))
        .with(ax::kFrame, Rect{250, 190, 200, 30})
        .settable(ax::kValue);
    secure->parameterized[std::string(ax::kBoundsForRange)] = Rect{300, 200, 60, 16};
    focus(secure);
    auto r = run();
    EXPECT_TRUE(r.is_input_focused);
    EXPECT_TRUE(r.is_password_field);
    EXPECT_EQ(r.selected_text, std::nullopt);
    // The frame gives the anchor even though the selection bounds come first for other elements.
    EXPECT_EQ(r.anchor, (Rect{250, 190, 200, 30}));
    for (auto name : {ax::kSelectedText, ax::kSelectionBounds, ax::kSelectedTextRange})
        EXPECT_FALSE(secure->attributes_read.count(std::string(name))) << name;
    EXPECT_TRUE(secure->parameters_seen.empty());
    EXPECT_EQ(sim.clipboard_reads, 0);
    EXPECT_EQ(sim.copies, 0);
}

// Page text selected beside a text field: the field is a child of the page,
// but the caret is not in it.
TEST_F(Capture, AWebAreaIsAnInputOnlyThroughAFocusedEditableChild) {
    auto plain = [&] { return platform::ElementRef(sim.element("plain")); };
    struct Case {
        std::string_view role;
        ElementList focused_children;
        ElementList children;
        bool input;
    };
    // Children alone never make an input. Up to three focused children are looked at, so a text
    // field fourth in the list is missed. A role other than a web area or a group is not looked
    // into.
    const Case cases[] = {
        {ax::kRoleWebArea, {}, {plain(), text_field()}, false},
        {ax::kRoleGroup, {}, {text_field()}, false},
        {ax::kRoleWebArea, {text_field()}, {plain(), text_field()}, true},
        {ax::kRoleGroup, {plain(), plain(), text_field()}, {}, true},
        {ax::kRoleGroup, {plain(), plain(), plain(), text_field()}, {}, false},
        {"AXList", {text_field()}, {}, false},
    };
    for (const Case& c : cases) {
        auto group = sim.element("container");
        group->with(ax::kRole, std::string(c.role));
        if (!c.focused_children.empty()) group->with(ax::kFocusedChildren, c.focused_children);
        if (!c.children.empty()) group->with(ax::kChildren, c.children);
        focus(group);
        EXPECT_EQ(run().is_input_focused, c.input)
            << c.role << ": " << c.focused_children.size() << " focused, " << c.children.size() << " children";
    }
}

TEST_F(Capture, FocusChainIsFollowedAtMostFiveSteps) {
    for (int editable_at : {5, 6}) {
        // e0 is the application's focused element; e{k} names e{k+1}.
        std::vector<SimElementRef> chain;
        // Links run from chain[0], the app's focused element, to chain[6]. An input at chain[5] is
        // five steps away and is found, while one at chain[6] is not.
        for (int k = 0; k <= 6; ++k) chain.push_back(k == editable_at ? text_field() : sim.element("step"));
        for (int k = 0; k < 6; ++k) chain[k]->with(ax::kFocusedUIElement, platform::ElementRef(chain[k + 1]));
        focus(chain[0]);
        EXPECT_EQ(run().is_input_focused, editable_at == 5) << "editable element at step " << editable_at;
    }
}

struct EditableCase {
    const char* name;
    std::function<void(SimElement&)> setup;
    bool editable;
};

void PrintTo(const EditableCase& c, std::ostream* os) { *os << c.name; }

class IsEditable : public Capture, public ::testing::WithParamInterface<EditableCase> {};

TEST_P(IsEditable, Answers) {
    auto el = sim.element("el");
    GetParam().setup(*el);
    // is_editable_text_element is called directly, with no capture around it.
    EXPECT_EQ(platform::is_editable_text_element(*el), GetParam().editable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsEditable,
    ::testing::Values(
        EditableCase{"editable_attribute",
                     [](SimElement& e) { e.with(ax::kRole, std::string(ax::kRoleTextArea)).with(ax::kEditable, true); },
                     true},
        EditableCase{"settable_value", [](SimElement& e) { e.with(ax::kRole, std::string(ax::kRoleComboBox)).settable(ax::kValue); },
                     true},
        EditableCase{"selected_range",
                     [](SimElement& e) {
                         e.with(ax::kRole, std::string(ax::kRoleSearchField)).with(ax::kSelectedTextRange, TextRange{0, 0});
                     },
                     true},
        EditableCase{"insertion_line",
                     [](SimElement& e) {
                         e.with(ax::kRole, std::string(ax::kRoleEditableTextArea))
                             .with(ax::kInsertionPointLineNumber, std::int64_t{0});
                     },
                     true},
        EditableCase{"editable_false_and_nothing_else",
                     [](SimElement& e) {
                         // Editable set to false with a settable query that fails counts as not
                         // editable. So do a non-text role and a missing role, even with the
                         // editable attribute set to true.
                         e.with(ax::kRole, std::string(ax::kRoleTextView)).with(ax::kEditable, false);
                         e.settable_query_fails.insert(std::string(ax::kValue));
                     },
                     false},
        EditableCase{"other_role", [](SimElement& e) { e.with(ax::kRole, std::string("AXButton")).with(ax::kEditable, true); },
                     false},
        EditableCase{"no_role", [](SimElement& e) { e.with(ax::kEditable, true); }, false}),
    [](const ::testing::TestParamInfo<EditableCase>& info) { return std::string(info.param.name); });

// Not an input: the selection comes from the primary selection, or is copied
// through the clipboard.
class ClipboardPath : public Capture {
protected:
    void SetUp() override {
        Capture::SetUp();
        // The focused element is static text with a selected text of its own. It is not an input,
        // so that text must not become the result.
        view = &focus(sim.element("view"))
                    .with(ax::kRole, std::string("AXStaticText"))
                    .with(ax::kSelectedText, std::string("ax text"));
    }
    SimElement* view = nullptr;
    std::vector<std::string> entries_after(std::function<void()> act) {
        // The simulated desktop's journal is cleared, so only the steps taken by act are returned.
        sim.journal().clear();
        act();
        return sim.journal().entries;
    }
};

TEST_F(ClipboardPath, PrimarySelectionOfTheCapturedAppIsReadWithoutKeysOrClipboard) {
    // Matched by process, whatever the owner's class.
    for (platform::SelectionOwner owner : {platform::SelectionOwner{42, "Other"}}) {
        // The owner has pid 42 with a different class and is still taken as the app. The text is
        // trimmed, and reading it is the only step, so the clipboard is left alone.
        sim.primary_owner = owner;
        sim.primary = "  chosen words\n";
        sim.app_named("Notes")->selection = "would be copied";
        platform::CaptureResult r;
        EXPECT_EQ(entries_after([&] { r = run(); }), std::vector<std::string>{"primary.read"});
        EXPECT_FALSE(r.is_input_focused);
        EXPECT_EQ(r.selected_text, "chosen words");
        EXPECT_EQ(sim.copies, 0);
        EXPECT_EQ(sim.clipboard, "old clipboard");
    }
    sim.primary = " \t";
    EXPECT_EQ(run().selected_text, std::nullopt) << "white space only";
    // Outside an input its own selected text would be discarded: it is not read.
    EXPECT_FALSE(view->attributes_read.count(std::string(ax::kSelectedText)));
}

TEST_F(ClipboardPath, PrimaryOfAnotherAppFallsBackToTheCopyChordAndRestoresInOrder) {
    sim.primary_owner = platform::SelectionOwner{7, "Finder"};
    sim.primary = "Finder's selection";
    sim.app_named("Notes")->selection = "  copied words\n";
    platform::CaptureResult r;
    // The primary selection is owned by another process, so the copy chord is used. The clipboard
    // is saved, the chord is sent, and after 100 ms the clipboard is read and then restored.
    EXPECT_EQ(entries_after([&] { r = run(); }),
              (std::vector<std::string>{"clipboard.save", "keys ctrl+c", "sleep 100", "clipboard.read",
                                        "clipboard.restore old clipboard"}));
    EXPECT_EQ(r.selected_text, "copied words") << "the accessibility selection is discarded";
    EXPECT_EQ(sim.clipboard, "old clipboard");
}

// A click that cleared the app's highlight left it owning the primary selection:
// the old text is not what the user sees selected, and a terminal gets no chord.
TEST_F(ClipboardPath, PrimaryClickedSinceItWasTakenIsNotTheSelection) {
    sim.terminal_pids.insert(42);
    // The third field marks the primary selection as taken before a click. Nothing is read, and
    // the terminal gets no chord, so the journal stays empty.
    sim.primary_owner = platform::SelectionOwner{42, "Notes", true};
    sim.primary = "yesterday's words";
    platform::CaptureResult r;
    EXPECT_EQ(entries_after([&] { r = run(); }), std::vector<std::string>{});
    EXPECT_EQ(r.selected_text, std::nullopt);
}

// Any client can name its windows after the captured app: with the app's process
// known, an owner that does not say its own is not the app.
TEST_F(ClipboardPath, PrimaryOwnerWithTheAppsNameButNoProcessIsNotTheApp) {
    for (platform::SelectionOwner owner : {platform::SelectionOwner{0, "Notes"}, platform::SelectionOwner{43, "Notes"}}) {
        sim.primary_owner = owner;
        sim.primary = "an unrelated client's text";
        sim.app_named("Notes")->selection = "copied words";
        // An owner with pid 0, or with another pid, is not the app even when it uses the app's
        // name, so the copy chord is used instead.
        EXPECT_EQ(run().selected_text, "copied words") << owner.pid;
    }
}

// A terminal gets no copy chord, whatever it is called: told by a process that
// holds a pseudo-terminal master, by a focused terminal, or by its class name.
TEST_F(ClipboardPath, ATerminalIsNeverSentACopyChord) {
    struct Case {
        const char* name;
        std::string app;
        bool holds_pty_master;
        bool terminal_role;
        Json user;
    };
    const Case cases[] = {
        {"unknown class, pty master", "Eterm", true, false, Json()},
        {"unknown class, terminal role", "Eterm", false, true, Json()},
        {"known class", "kitty", false, false, Json()},
        {"copy chord from the user's file", "Eterm", true, false, Json{{"Eterm", {{"copy", "ctrl+shift+c"}}}}},
    };
    for (const Case& c : cases) {
        sim.windows.clear();
        sim.apps.clear();
        sim.terminal_pids.clear();
        sim.add_app(42, c.app);
        sim.add_window(42, {100, 100, 800, 600}, 99, c.app);
        sim.bring_to_front(42);
        // A terminal is recognised by a pid in terminal_pids, by the terminal subrole, or by a
        // known class name. A copy chord from the user's file does not change that.
        if (c.holds_pty_master) sim.terminal_pids.insert(42);
        auto term = sim.element("term");
        term->with(ax::kRole, std::string("AXStaticText"));
        if (c.terminal_role) term->with(ax::kSubrole, std::string(ax::kSubroleTerminal));
        sim.app_named(c.app)->element->with(ax::kFocusedUIElement, platform::ElementRef(term));
        sim.app_named(c.app)->selection = "would be interrupted";
        user_chords = c.user;
        platform::CaptureResult r;
        auto entries = entries_after([&] { r = run(); });
        EXPECT_EQ(sim.copies, 0) << c.name;
        EXPECT_TRUE(std::none_of(entries.begin(), entries.end(),
                                 [](const std::string& e) { return e.rfind("keys ", 0) == 0; }))
            << c.name;
        EXPECT_EQ(r.selected_text, std::nullopt) << c.name;
    }
    // Its own primary selection is still read.
    sim.primary_owner = platform::SelectionOwner{42, "Eterm"};
    sim.primary = "ls -la";
    // A terminal's own primary selection is still read without any keys.
    EXPECT_EQ(run().selected_text, "ls -la");
}

TEST_F(ClipboardPath, TheCopyChordWaitsOnTimersUntilTheUserLetsGoOfTheSummonKey) {
    sim.app_named("Notes")->selection = "copied";
    // Each check that finds the summon key still held adds a 5 ms sleep before the chord.
    sim.held_checks = 3;
    platform::CaptureResult r;
    EXPECT_EQ(entries_after([&] { r = run(); }),
              (std::vector<std::string>{"clipboard.save", "sleep 5", "sleep 5", "sleep 5", "keys ctrl+c", "sleep 100",
                                        "clipboard.read", "clipboard.restore old clipboard"}));
    EXPECT_EQ(r.selected_text, "copied");
    // A key held for good delays the chord by 500 ms at most.
    sim.held_checks = 1000;
    auto entries = entries_after([&] { run(); });
    // The wait stops at 100 checks, which is 500 ms, even though the key stays held.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "sleep 5"), 100);
}

TEST_F(ClipboardPath, EveryFormatOfTheClipboardComesBack) {
    const std::vector<platform::ClipboardTarget> formats{{"image/png", "image/png", 8, std::string("\x89PNG\0\xff", 7)},
                                                         {"text/html", "text/html", 8, "<b>old</b>"}};
    sim.clipboard_formats = formats;
    // The text is raw bytes and must be restored byte for byte, along with every other format.
    sim.clipboard = "caf\xC3\xA9 \xFF\xFE broken";
    sim.app_named("Notes")->selection = "new";
    EXPECT_EQ(run().selected_text, "new");
    EXPECT_EQ(sim.clipboard, "caf\xC3\xA9 \xFF\xFE broken");
    ASSERT_EQ(sim.clipboard_formats.size(), 2u);
    EXPECT_EQ(sim.clipboard_formats[0].bytes, formats[0].bytes);
    EXPECT_EQ(sim.clipboard_formats[1].bytes, formats[1].bytes);
}

TEST_F(ClipboardPath, ACopyThatChangedNothingLeavesTheOwnerServing) {
    EXPECT_EQ(run().selected_text, std::nullopt);
    // The copy left the clipboard unchanged, so there is no selection and no restore, and the
    // clipboard keeps its owner, pid 7.
    EXPECT_EQ(sim.restores, 0);
    EXPECT_EQ(sim.clipboard_owner->app_name, "Finder");
}

TEST_F(ClipboardPath, SelectionEqualToOldClipboardAfterTrimmingIsAbsent) {
    // After trimming, the copied text equals the old clipboard, so the copy is taken to have
    // copied nothing.
    sim.clipboard = " same\t";
    sim.app_named("Notes")->selection = "same";
    EXPECT_EQ(run().selected_text, std::nullopt);
    EXPECT_EQ(sim.clipboard, " same\t");
}

TEST_F(ClipboardPath, WhiteSpaceOnlySelectionIsAbsent) {
    // The no-break space and the ideographic space count as white space too.
    sim.app_named("Notes")->selection = " \n\t\u00a0\u3000";
    EXPECT_EQ(run().selected_text, std::nullopt);
    EXPECT_EQ(sim.clipboard, "old clipboard");
}

TEST_F(ClipboardPath, AnEmptyClipboardIsLeftEmptyAgain) {
    // With an empty clipboard and no owner there is nothing to compare with. The copied text is
    // kept, and the clipboard is left empty and without an owner.
    sim.clipboard.clear();
    sim.clipboard_owner.reset();
    sim.app_named("Notes")->selection = "old clipboard";
    EXPECT_EQ(run().selected_text, "old clipboard") << "nothing to compare with";
    EXPECT_EQ(sim.clipboard, "");
    EXPECT_FALSE(sim.clipboard_owner);
}

TEST_F(ClipboardPath, FailedCopyChordEndsWithoutTextOrClipboardWrites) {
    // If the chord cannot be sent, the clipboard is neither read nor restored.
    sim.copy_failure = "Failed to create key down event";
    sim.app_named("Notes")->selection = "would be copied";
    auto r = run();
    EXPECT_EQ(r.selected_text, std::nullopt);
    EXPECT_EQ(sim.clipboard_reads, 0);
    EXPECT_EQ(sim.restores, 0);
}

TEST_F(ClipboardPath, UnansweredReadAfterTheCopyGivesNoTextButTheClipboardBack) {
    // When the clipboard read after the copy fails, no text is returned but the saved clipboard is
    // still put back.
    sim.clipboard_read_failures = {{1, "The selection's owner did not answer"}};
    sim.app_named("Notes")->selection = "x";
    EXPECT_EQ(run().selected_text, std::nullopt);
    EXPECT_EQ(sim.clipboard, "old clipboard");
}

TEST_F(ClipboardPath, EachApplicationCopiesWithItsOwnChord) {
    struct Case {
        std::string app;
        Json user;
        std::vector<std::string> keys;  // the chords sent
    };
    // Entries in the user's file match the app's name without regard to case. Only copy chords
    // such as ctrl+c or ctrl+insert are accepted, and anything else gives the built-in chord.
    // Known terminals never get a chord, whatever the user's file says.
    const std::vector<Case> cases{
        {"Notes", Json(), {"keys ctrl+c"}},
        // Terminals copy by selecting alone: they get no key at all (Control+C is SIGINT there).
        {"kitty", Json(), {}},
        {"Gnome-terminal", Json(), {}},
        {"XTerm", Json(), {}},
        {"URxvt", Json(), {}},
        // Control+C would start an Emacs command and wait for the user's next key.
        {"Emacs", Json(), {"keys ctrl+Insert"}},
        {"Notes", Json{{"NOTES", {{"copy", "ctrl+insert"}}}}, {"keys ctrl+Insert"}},
        // Only copy chords: anything else falls back to the built-in one.
        {"Notes", Json{{"NOTES", {{"copy", "alt+w"}}}}, {"keys ctrl+c"}},
        {"Notes", Json{{"Notes", {{"copy", "Return"}}}}, {"keys ctrl+c"}},
        {"Notes", Json{{"Notes", {{"copy", "ctrl+v"}}}}, {"keys ctrl+c"}},
        {"XTerm", Json{{"XTerm", {{"copy", "ctrl+super+c"}}}}, {}},
        {"kitty", Json{{"kitty", {{"copy", nullptr}}}}, {}},
        {"Notes", Json{{"Notes", {{"copy", "ctrl++"}}}}, {"keys ctrl+c"}},  // ill-formed: the built-in one
    };
    for (const Case& c : cases) {
        sim.windows.clear();
        sim.apps.clear();
        sim.add_app(42, c.app);
        sim.add_window(42, {100, 100, 800, 600}, 99, c.app);
        sim.bring_to_front(42);
        user_chords = c.user;
        ::testing::internal::CaptureStderr();
        auto entries = entries_after([&] { run(); });
        ::testing::internal::GetCapturedStderr();
        std::vector<std::string> keys;
        std::copy_if(entries.begin(), entries.end(), std::back_inserter(keys),
                     [](const std::string& e) { return e.rfind("keys ", 0) == 0; });
        EXPECT_EQ(keys, c.keys) << c.app << " " << c.user.dump();
        // When no chord is sent, the clipboard is not saved either.
        if (c.keys.empty()) {
            EXPECT_TRUE(std::find(entries.begin(), entries.end(), "clipboard.save") == entries.end());
        }
    }
}

TEST_F(Capture, UnreadableFocusGivesNoSelectionButStillCopies) {
    // No focused element: no anchor from the element, the clipboard path runs.
    sim.app_named("Notes")->selection = "from copy";
    auto r = run();
    // With no focused element the anchor is the pointer moved left by 75. The selection still
    // comes from the copy chord.
    EXPECT_EQ(*r.anchor, (Rect{425, 400, 0, 0}));
    EXPECT_EQ(r.selected_text, "from copy");
}

TEST_F(Capture, SystemWideElementStandsInWhenTheApplicationCannotBeMade) {
    // When the app's element cannot be made, the system-wide element's focused element is used,
    // and the text field there still counts as an input.
    sim.app_named("Notes")->element = nullptr;
    sim.system_wide_element = sim.element("system");
    sim.system_wide_element->with(ax::kFocusedUIElement, platform::ElementRef(text_field()));
    EXPECT_TRUE(run().is_input_focused);
}

}  // namespace
}  // namespace orvik
