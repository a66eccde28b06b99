/*
 * Runs the desktop and panel commands through a CommandTable against a simulated desktop and a
 * fake app. Both write to one journal, so tests can check the order of side effects across them.
 * Commands are registered with a per-process screenshots folder and an offload hook that runs work
 * in place, so each call is answered before dispatch returns.
 */
#include "commands/command_registry.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/command_context.hpp"
#include "panel/shell_panel_window.hpp"
#include "base/base64.hpp"
#include "support/fake_shell.hpp"
#include "support/sim_desktop.hpp"
#include "support/test_images.hpp"

namespace orvik {
namespace {

using platform::PrivacyPane;

class DesktopCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder must exist before the commands that read from it are used. TearDown removes
        // its per-process parent, so parallel runs do not share files.
        std::filesystem::create_directories(shots);
        // run_in_place makes the off-loop work synchronous, which the call helper needs to find
        // its answer.
        add_desktop_commands(table, {.desktop = desktop, .screenshots_folder = shots.string(), .off_main_loop = run_in_place});
        add_panel_commands(table, panel);
    }
    void TearDown() override { std::filesystem::remove_all(shots.parent_path()); }
    const std::filesystem::path shots =
        std::filesystem::temp_directory_path() / ("orvik-cmd-" + std::to_string(::getpid())) / "screenshots";

    Result<Json> call(std::string_view name, Json args = Json::object()) {
        CommandContext ctx{main, app};
        std::optional<Result<Json>> answer;
        table.dispatch(name, args, ctx, [&](Result<Json> r) { answer.emplace(std::move(r)); });
        // This read relies on run_in_place: the answer is already there when dispatch returns.
        return std::move(*answer);
    }

    // Members are built in declaration order. The journal comes before the sim and app that write
    // to it, the desktop comes from the sim, and state refers into the panel.
    testing::Journal journal;
    testing::SimDesktop sim{journal};
    platform::Desktop desktop = sim.desktop();
    testing::FakeApp app{journal};
    testing::FakeWindow& main = app.add_window("main");
    ShellPanelWindow window{app};
    Panel panel{desktop, window};
    AppState& state = panel.state();
    CommandTable table;
};

TEST_F(DesktopCommands, PermissionChecksNeverPrompt) {
    // Both permission states are checked, and neither check may prompt or open a settings pane.
    for (bool granted : {false, true}) {
        sim.accessibility_granted = granted;
        sim.screen_recording_granted = granted;
        EXPECT_EQ(*call("check_accessibility_permissions"), granted);
        EXPECT_EQ(*call("check_screen_recording_permissions"), granted);
    }
    EXPECT_EQ(sim.system_prompts, 0);
    EXPECT_TRUE(sim.panes_opened.empty());
}

TEST_F(DesktopCommands, AccessibilityRequestPromptsThenOpensThePane) {
    sim.accessibility_granted = false;
    EXPECT_EQ(*call("request_accessibility_permissions"), nullptr);
    // The trust check asks with the prompt first, and only then is the pane opened.
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"accessibility_trusted(prompt)", "open pane accessibility"}));
    EXPECT_EQ(sim.system_prompts, 1);

    // Already granted: no prompt, the pane still opens.
    sim.accessibility_granted = true;
    // With access already granted the prompt count stays at 1, but the pane opens again, as the
    // two entries in panes_opened show.
    EXPECT_EQ(*call("request_accessibility_permissions"), nullptr);
    EXPECT_EQ(sim.system_prompts, 1);
    EXPECT_EQ(sim.panes_opened, (std::vector{PrivacyPane::Accessibility, PrivacyPane::Accessibility}));
}

TEST_F(DesktopCommands, ScreenRecordingRequestOnlyOpensThePane) {
    EXPECT_EQ(*call("request_screen_recording_permissions"), nullptr);
    // Screen recording has no prompt step, so only the pane opening is journalled.
    EXPECT_EQ(journal.entries, std::vector<std::string>{"open pane screen recording"});
}

TEST_F(DesktopCommands, InsertTextRunsWithTheCallingWindowAndState) {
    sim.clipboard = "keep";
    sim.add_app(42, "Notes");
    state.previous_app = "Notes";  // an insertion needs an application to go back to
    state.visible = true;          // and the summon the panel shows
    state.insert_allowed = true;
    EXPECT_EQ(*call("insert_text", {{"text", "answer"}}), nullptr);
    // The calling window is hidden before the paste, and the panel state records that it is no
    // longer shown.
    EXPECT_EQ(journal.entries.front(), "main.hide");
    EXPECT_FALSE(state.visible);
    EXPECT_EQ(sim.pastes.at(0).text, "answer");

    // The sim fails the paste with this text, which comes back inside the command's error.
    sim.paste_failure = "Failed to create key up event";
    state.visible = true;
    state.insert_allowed = true;
    ::testing::internal::CaptureStderr();
    auto failed = call("insert_text", {{"text", "answer"}});
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(failed.error(), "Native paste failed: Failed to create key up event");
}

TEST_F(DesktopCommands, ArgumentsAreCheckedBeforeAnyBodyRuns) {
    // A missing or mistyped text, a null image and a missing path are all refused. The empty
    // journal shows no body ran.
    EXPECT_FALSE(call("insert_text"));
    EXPECT_FALSE(call("insert_text", {{"text", 5}}));
    EXPECT_FALSE(call("resize_image", {{"base64Image", nullptr}}));
    EXPECT_FALSE(call("read_screenshot_as_base64", Json::object()));
    EXPECT_TRUE(journal.entries.empty());
}

TEST_F(DesktopCommands, ScreenshotAndResizeAnswerStrings) {
    const auto path = shots / "window-7.png";
    // The file holds "abc", whose base64 is "YWJj".
    std::ofstream(path, std::ios::binary) << "abc";
    EXPECT_EQ(*call("read_screenshot_as_base64", {{"path", path.string()}}), "YWJj");
    // The same path fails on a second read, so a successful read leaves no file behind.
    EXPECT_EQ(call("read_screenshot_as_base64", {{"path", path.string()}}).error(), "No such file or directory");

    // A 520×520 PNG is resized and the answer comes back as a JSON string.
    auto resized = call("resize_image", {{"base64Image", base64_encode(testing::make_png(520, 520))}});
    ASSERT_TRUE(resized) << resized.error();
    EXPECT_TRUE(resized->is_string());
    // A bad base64 image fails with the decoder's own message, passed through unchanged.
    EXPECT_EQ(call("resize_image", {{"base64Image", "Zg"}}).error(),
              "Invalid padding: the text must be a whole number of 4-symbol groups.");
}

}  // namespace
}  // namespace orvik
