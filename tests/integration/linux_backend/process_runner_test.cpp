// Running external programs directly: streams, status, failures, and the
// cases that hang naive runners.
#include <gtest/gtest.h>

#include "platform/linux/posix_process_runner.hpp"

namespace orvik::platform::linux_x11 {
namespace {

ProcessRequest request(std::string program, std::vector<std::string> args, std::optional<std::string> input = {}) {
    ProcessRequest r;
    r.program = std::move(program);
    r.args = std::move(args);
    r.input = std::move(input);
    return r;
}

TEST(PosixProcessRunner, PassesInputAndCollectsOutputErrorAndStatus) {
    PosixProcessRunner runner;
    auto out = runner.run(request("sh", {"-c", "cat; echo oops >&2; exit 3"}, std::string("h\xc3\xa9llo\0bytes", 12)));
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out->out, std::string("h\xc3\xa9llo\0bytes", 12));
    EXPECT_EQ(out->err, "oops\n");
    EXPECT_EQ(out->exit_status, 3);
}

TEST(PosixProcessRunner, ArgumentsAreNeverInterpretedByAShell) {
    PosixProcessRunner runner;
    auto out = runner.run(request("printf", {"%s|", "a b", "$(echo no)", "\"q\";x"}));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->out, "a b|$(echo no)|\"q\";x|");
}

TEST(PosixProcessRunner, MovesLargeStreamsBothWaysWithoutDeadlock) {
    PosixProcessRunner runner;
    std::string big(4 << 20, 'x');
    for (std::size_t i = 0; i < big.size(); i += 4096) big[i] = char('a' + i % 26);
    auto out = runner.run(request("cat", {}, big));
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out->out, big);
}

TEST(PosixProcessRunner, StandardInputIsClosedWhenNotConnected) {
    PosixProcessRunner runner;
    auto out = runner.run(request("cat", {}));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->out, "");
    EXPECT_EQ(out->exit_status, 0);
}

TEST(PosixProcessRunner, AMissingProgramAnswersTheSystemText) {
    PosixProcessRunner runner;
    auto out = runner.run(request("orvik-no-such-program", {}));
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), "No such file or directory");
}

TEST(PosixProcessRunner, ReturnsWhenTheProgramEndsEvenIfItsChildKeepsTheOutputOpen) {
    // xclip -i does this: it forks a child that serves the selection.
    PosixProcessRunner runner;
    auto out = runner.run(request("sh", {"-c", "echo parent; sleep 30 & exit 0"}));
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out->out, "parent\n");
}

TEST(PosixProcessRunner, KillsAProgramThatOutlivesTheLimit) {
    PosixProcessRunner runner(std::chrono::milliseconds(200));
    auto out = runner.run(request("sleep", {"30"}));
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), "sleep did not finish within 200 ms");
}

TEST(PosixProcessRunner, ReportsDeathBySignalAs128PlusTheSignal) {
    PosixProcessRunner runner;
    auto out = runner.run(request("sh", {"-c", "kill -TERM $$"}));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->exit_status, 128 + 15);
}

TEST(PosixProcessRunner, InputToAProgramThatStopsReadingFailsWithoutKillingUs) {
    PosixProcessRunner runner;
    auto out = runner.run(request("true", {}, std::string(1 << 20, 'x')));
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), "Broken pipe");
}

}  // namespace
}  // namespace orvik::platform::linux_x11
