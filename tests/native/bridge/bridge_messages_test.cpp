/*
 * Drives the inbox, which joins sliced calls and hands them over in arrival order, and the outbox,
 * which splits long answers into slices that the page pulls by token. An inbound message starting
 * with '+' is a slice with more to follow, and one starting with '=' is the last. The Inbox
 * harness logs every delivery and every answer, and it holds offloaded parsing until
 * run_offloaded, so a test can look at the state between arrival and parse.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge/bridge_inbox.hpp"
#include "bridge/bridge_outbox.hpp"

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
    // The first callback gets the parse work and its continuation, and queues them as one job. The
    // second echoes the parsed args back as the answer, so the answer shows what was parsed. 64 is
    // the size bound that decides when parsing is offloaded.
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
        // Jobs are moved out before running, so any job queued while they run lands in the emptied
        // vector rather than the one being iterated.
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
    in.send("+" + text.substr(0, 10));
    in.send("+" + text.substr(10, 30));
    in.send("=" + text.substr(40));
    // Only the two '+' slices have been answered, because the joined call waits for its offloaded
    // parse.
    EXPECT_EQ(in.answers.size(), 2u);  // each continued slice is answered at once
    ASSERT_EQ(in.offloaded.size(), 1u);  // longer than the bound: parsed off the loop
    in.run_offloaded();
    ASSERT_EQ(in.delivered, std::vector<std::string>{"echo"});
    const Json expected{{"text", std::string(100, 'x') + "\xF0\x9F\x98\x80"}};
    EXPECT_EQ(in.answers.back(), expected.dump());
}

TEST(BridgeInbox, CallsBehindALargeOneWaitForItSoOrderIsKept) {
    Inbox in;
    // The 200-byte argument is over the 64 bound, so this call is offloaded. The two small
    // messages after it are held behind it rather than delivered at once.
    in.send(call_text("first", std::string(200, 'a')));
    in.send(call_text("second", "b"));
    in.send("not json");
    EXPECT_TRUE(in.delivered.empty());
    in.run_offloaded();
    EXPECT_EQ(in.delivered, (std::vector<std::string>{"first", "second",
                                                      "error: invalid bridge message: expected {cmd, args}"}));
    // With nothing ahead, a small call runs at once.
    in.send(call_text("third", "c"));
    EXPECT_EQ(in.delivered.back(), "third");
}

TEST(BridgeInbox, ALoneLastSliceIsACallAndALoneContinuationIsNot) {
    Inbox in;
    in.send("=" + call_text("whole", "w"));
    EXPECT_EQ(in.delivered, std::vector<std::string>{"whole"});
    // A continuation slice with no '=' after it delivers nothing and is answered with null.
    in.send("+{\"cmd\":");
    EXPECT_EQ(in.delivered.size(), 1u);
    EXPECT_EQ(in.answers.back(), "null");
}

}  // namespace

namespace {

using orvik::BridgeOutbox;

// What the page does with an answer: take the first message, then ask for the rest.
std::string collect(BridgeOutbox& out, std::string text) {
    // first() returns either the whole answer or "+token:slice". The token sits between the '+'
    // and the first ':'.
    std::string first = out.first(std::move(text));
    if (first.empty() || first[0] != '+') return first;
    const auto colon = first.find(':');
    const std::string token = first.substr(1, colon - 1);
    std::string whole = first.substr(colon + 1);
    for (;;) {
        // Each next(token) returns the next slice prefixed with '+' or '='. The loop stops at '=',
        // or on an error, which also fails the test.
        auto part = out.next(token);
        EXPECT_TRUE(part) << part.error();
        if (!part) return whole;
        whole += part->substr(1);
        if ((*part)[0] == '=') return whole;
    }
}

TEST(BridgeOutbox, LongAnswersComeInSlicesThatNeverCutACharacter) {
    // Slices of 8 here. "\"short\"" is 7 bytes, so it comes back whole with no prefix.
    BridgeOutbox out(8);
    EXPECT_EQ(out.first("\"short\""), "\"short\"");
    // Three- and four-byte characters across every slice end.
    const std::string text = "\"a\xE2\x9C\x93\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xE2\x9C\x93xyz\xF0\x9F\x98\x80\"";
    // A second outbox walks the same text, so these checks do not use up the slices that collect
    // reads from out.
    BridgeOutbox probe(8);
    std::string first = probe.first(text);
    for (std::string part = first.substr(first.find(':') + 1);;) {
        const auto c = static_cast<unsigned char>(part.back());
        // A byte of 0xC0 or more is a UTF-8 lead byte, so a slice ending on one has cut a
        // character.
        EXPECT_FALSE(c >= 0xC0) << "a slice ends with a lead byte";
        auto next = probe.next(first.substr(1, first.find(':') - 1));
        ASSERT_TRUE(next);
        // Index 1 skips the '+'/'=' prefix. A first payload byte of the form 10xxxxxx would be the
        // middle of a character.
        EXPECT_NE(static_cast<unsigned char>((*next)[1]) & 0xC0, 0x80) << "a slice starts inside a character";
        if ((*next)[0] == '=') break;
        part = next->substr(1);
    }
    EXPECT_EQ(collect(out, text), text);
    // A finished answer's token no longer works, and neither does a token never given out.
    EXPECT_FALSE(out.next("1"));  // taken whole already
    EXPECT_FALSE(out.next("x"));
}

TEST(BridgeOutbox, AnswersNobodyCollectsAreDroppedOldestFirst) {
    // The 12-byte answer is longer than the 4-byte slices, so it is kept for collection. kKept
    // newer answers then push it out.
    BridgeOutbox out(4);
    const std::string first = out.first("\"0123456789\"");
    for (std::size_t i = 0; i < BridgeOutbox::kKept; ++i) (void)out.first("\"abcdefghij\"");
    EXPECT_FALSE(out.next(first.substr(1, first.find(':') - 1)));
    // The newest answer is still collectable after the older ones are dropped.
    EXPECT_EQ(collect(out, "\"klmnopqrst\""), "\"klmnopqrst\"");
}

}  // namespace
