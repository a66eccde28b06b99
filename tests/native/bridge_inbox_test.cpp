/*
 * Tests the inbox, which joins calls sent in '+'/'=' slices and hands each call or parse error
 * over in the order it came. Calls longer than a size bound are parsed as offloaded work. The
 * harness queues that work and runs it only when the test calls run_offloaded, so each test can
 * check what was delivered before and after the parse.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/bridge_inbox.hpp"

using orvik::BridgeCall;
using orvik::BridgeInbox;
using orvik::Json;
using orvik::Reply;
using orvik::Result;

namespace {

// Work handed off waits here until the test runs it, as a worker would later.
struct Inbox {
    std::vector<std::function<void()>> offloaded;
    std::vector<std::string> delivered;  // "cmd" or "error: text"
    std::vector<std::string> answers;
    // Parse work and its completion are queued as one job, so the completion runs only right after
    // the work, when the test chooses. The delivery callback answers with the parsed args, or null
    // for an error.
    BridgeInbox inbox{[this](std::function<void()> work, std::function<void()> done) {
                          offloaded.push_back([work, done] {
                              work();
                              done();
                          });
                      },
                      [this](Result<BridgeCall> call, Reply reply) {
                          delivered.push_back(call ? call->cmd : "error: " + call.error());
                          reply(call ? Json(call->args) : Json(nullptr));
                      },
                      64};

    void send(std::string message) {
        inbox.receive(std::move(message), [this](Result<Json> r) { answers.push_back(r ? r->dump() : r.error()); });
    }
    void run_offloaded() {
        // Moving the queue out first lets a job queue new work without disturbing this loop.
        auto jobs = std::move(offloaded);
        offloaded.clear();
        for (auto& job : jobs) job();
    }
};

std::string call_text(const std::string& cmd, const std::string& text) {
    return Json{{"id", 1}, {"cmd", cmd}, {"args", {{"text", text}}}}.dump();
}

TEST(BridgeInbox, SlicesAreJoinedIntoOneCall) {
    Inbox in;
    const std::string text = call_text("echo", std::string(100, 'x') + "\xF0\x9F\x98\x80");
    // The call is cut at bytes 10 and 40. Only the final '=' slice completes it.
    in.send("+" + text.substr(0, 10));
    in.send("+" + text.substr(10, 30));
    in.send("=" + text.substr(40));
    // The answer to the joined call is still pending behind its offloaded parse.
    EXPECT_EQ(in.answers.size(), 2u);  // each continued slice is answered at once
    ASSERT_EQ(in.offloaded.size(), 1u);  // longer than the bound: parsed off the loop
    in.run_offloaded();
    ASSERT_EQ(in.delivered, std::vector<std::string>{"echo"});
    const Json expected{{"text", std::string(100, 'x') + "\xF0\x9F\x98\x80"}};
    EXPECT_EQ(in.answers.back(), expected.dump());
}

TEST(BridgeInbox, CallsBehindALargeOneWaitForItSoOrderIsKept) {
    Inbox in;
    // The long call goes off the loop. "second" and the bad text are small but are held behind it,
    // as the empty delivery list shows.
    in.send(call_text("first", std::string(200, 'a')));
    in.send(call_text("second", "b"));
    in.send("not json");
    EXPECT_TRUE(in.delivered.empty());
    in.run_offloaded();
    EXPECT_EQ(in.delivered, (std::vector<std::string>{"first", "second",
                                                      "error: invalid bridge message: expected {cmd, args}"}));
    // With nothing ahead, a small call runs at once.
    in.send(call_text("third", "c"));
    // Once the queue has drained, a small call is delivered without any offloaded step.
    EXPECT_EQ(in.delivered.back(), "third");
}

TEST(BridgeInbox, ALoneLastSliceIsACallAndALoneContinuationIsNot) {
    Inbox in;
    // A message that is only a last slice is a complete call.
    in.send("=" + call_text("whole", "w"));
    EXPECT_EQ(in.delivered, std::vector<std::string>{"whole"});
    // A continuation that is never finished delivers nothing, and its answer is the JSON null.
    in.send("+{\"cmd\":");
    EXPECT_EQ(in.delivered.size(), 1u);
    EXPECT_EQ(in.answers.back(), "null");
}

}  // namespace
