// The activation form that runs an external program.
#include <gtest/gtest.h>

#include "platform/macos/osascript_activator.hpp"
#include "support/sim_desktop.hpp"

namespace orvik {
namespace {

using platform::ProcessOutput;
using platform::ProcessRequest;

TEST(OsascriptActivator, PassesTheNameAsAnArgumentNeverAsScript) {
    testing::SimDesktop sim;
    // The simulated osascript succeeds with empty output, so only the recorded request matters
    // here.
    sim.programs["osascript"] = [](const ProcessRequest&) -> Result<ProcessOutput> { return ProcessOutput{}; };
    platform::macos::OsascriptActivator activator(sim);
    // The name carries a quote and a newline.
    const std::string name = "Evil\" to quit\ndo shell script \"rm -rf ~";
    ASSERT_TRUE(activator.activate(name));
    ASSERT_EQ(sim.processes_run.size(), 1u);
    const ProcessRequest& r = sim.processes_run[0];
    EXPECT_EQ(r.program, "osascript");
    // The script lines come first, and the name follows them as the run handler's argument, read
    // with item 1 of argv.
    EXPECT_EQ(r.args, (std::vector<std::string>{"-e", "on run argv", "-e",
                                                "tell application (item 1 of argv) to activate", "-e", "end run", name}));
    // No standard input is fed to the process.
    EXPECT_FALSE(r.input);
}

TEST(OsascriptActivator, ErrorTexts) {
    testing::SimDesktop sim;
    platform::macos::OsascriptActivator activator(sim);
    // With no osascript registered in the simulation, the launch fails and the system error text
    // follows a fixed prefix.
    EXPECT_EQ(activator.activate("Notes").error(), "Failed to execute osascript: No such file or directory");

    sim.programs["osascript"] = [](const ProcessRequest&) -> Result<ProcessOutput> {
        return ProcessOutput{1, "", "execution error: can\xFFt get application (-1728)\n"};
    };
    // On a nonzero exit the stderr text is used, with the invalid byte 0xFF replaced by the UTF-8
    // replacement character.
    EXPECT_EQ(activator.activate("Notes").error(),
              "Failed to activate app Notes: execution error: can\xEF\xBF\xBDt get application (-1728)\n");
}

}  // namespace
}  // namespace orvik
