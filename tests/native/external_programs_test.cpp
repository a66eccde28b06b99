// The clipboard and activation forms that run external programs.
#include <gtest/gtest.h>

#include "platform/command_clipboard.hpp"
#include "platform/macos/osascript_activator.hpp"
#include "support/sim_desktop.hpp"

namespace orvik {
namespace {

using platform::ProcessOutput;
using platform::ProcessRequest;

// The name holds a quote, a newline and a shell command. It must arrive only as the last argv
// item, after a fixed script that reads item 1 of argv, so none of it is read as AppleScript
// source.
TEST(OsascriptActivator, PassesTheNameAsAnArgumentNeverAsScript) {
    testing::SimDesktop sim;
    sim.programs["osascript"] = [](const ProcessRequest&) -> Result<ProcessOutput> { return ProcessOutput{}; };
    platform::macos::OsascriptActivator activator(sim);
    const std::string name = "Evil\" to quit\ndo shell script \"rm -rf ~";
    ASSERT_TRUE(activator.activate(name));
    ASSERT_EQ(sim.processes_run.size(), 1u);
    const ProcessRequest& r = sim.processes_run[0];
    EXPECT_EQ(r.program, "osascript");
    EXPECT_EQ(r.args, (std::vector<std::string>{"-e", "on run argv", "-e",
                                                "tell application (item 1 of argv) to activate", "-e", "end run", name}));
    // Nothing is sent on standard input.
    EXPECT_FALSE(r.input);
}

TEST(OsascriptActivator, ErrorTexts) {
    testing::SimDesktop sim;
    platform::macos::OsascriptActivator activator(sim);
    // With no osascript registered, starting it fails, and the error is the system's error text
    // behind a prefix.
    EXPECT_EQ(activator.activate("Notes").error(), "Failed to execute osascript: No such file or directory");

    // A non-zero exit turns stderr into the error. The invalid 0xFF byte comes back as the UTF-8
    // replacement character sequence.
    sim.programs["osascript"] = [](const ProcessRequest&) -> Result<ProcessOutput> {
        return ProcessOutput{1, "", "execution error: can\xFFt get application (-1728)\n"};
    };
    EXPECT_EQ(activator.activate("Notes").error(),
              "Failed to activate app Notes: execution error: can\xEF\xBF\xBDt get application (-1728)\n");
}

TEST(CommandClipboard, ReadsOutputWhateverTheExitStatusAndWritesThroughStandardInput) {
    testing::SimDesktop sim;
    std::string held = "\x01raw\xFF";
    sim.programs["xclip"] = [&](const ProcessRequest& r) -> Result<ProcessOutput> {
        // Reading answers with exit status 1 and a stderr line, yet the read still returns the
        // held bytes unchanged.
        if (r.args.back() == "-o") return ProcessOutput{1, held, "Error: target STRING not available\n"};
        held = *r.input;
        return ProcessOutput{};
    };
    platform::CommandClipboard clip(sim, {"xclip", "-selection", "clipboard", "-o"},
                                    {"xclip", "-selection", "clipboard", "-i"});
    EXPECT_EQ(*clip.read(), "\x01raw\xFF");
    // The length is given explicitly so the data goes past the embedded zero byte and must reach
    // xclip whole.
    ASSERT_TRUE(clip.write(std::string("new\0bytes", 9)));
    EXPECT_EQ(held, std::string("new\0bytes", 9));
    const ProcessRequest& w = sim.processes_run.back();
    // args leaves out the first word of the configured command line.
    EXPECT_EQ(w.args, (std::vector<std::string>{"-selection", "clipboard", "-i"}));
    EXPECT_FALSE(w.capture_output) << "xclip -i leaves a child holding its output open";

    sim.programs.clear();
    // With no programs at all, both read and write report only the system's error text, without a
    // prefix.
    EXPECT_EQ(clip.read().error(), "No such file or directory");
    EXPECT_EQ(clip.write("x").error(), "No such file or directory");
}

}  // namespace
}  // namespace orvik
