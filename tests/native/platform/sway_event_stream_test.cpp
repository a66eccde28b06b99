// Events put back together from reads cut anywhere, as a busy socket delivers them.
#include "platform/sway/sway_event_stream.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvik::platform::sway {
namespace {

// Drains every message the assembler has ready and records each one as "type:change" with the
// event flag cleared. It stops at the first error, which it appends to errors.
std::vector<std::string> types_read(MessageAssembler& a, std::vector<std::string>& errors) {
    std::vector<std::string> got;
    while (auto m = a.next()) {
        // next() gives no value once no whole message is buffered, and a failed result for a bad
        // message; only the failed result ends the loop early.
        if (!*m) {
            errors.push_back(m->error());
            break;
        }
        // Masking kEventFlag leaves the plain event number, which the expectations below show as 5
        // for kBindingEvent.
        got.push_back(std::to_string((*m)->type & ~kEventFlag) + ":" + (*m)->payload.value("change", std::string()));
    }
    return got;
}

TEST(MessageAssembler, WholeEventsComeOutWhereverTheReadsAreCut) {
    const std::string stream = encode_message(kEventFlag | 3u, R"({"change":"focus"})") +
                               encode_message(kBindingEvent, R"({"change":"run","binding":{}})") +
                               encode_message(kEventFlag | 3u, R"({"change":"title"})");
    // Read sizes from 1 byte up to the whole stream split headers and payloads at different
    // points.
    for (std::size_t cut : {std::size_t{1}, std::size_t{5}, std::size_t{13}, std::size_t{14}, std::size_t{20},
                            std::size_t{33}, stream.size()}) {
        MessageAssembler a;
        std::vector<std::string> got, errors;
        // After each append only complete messages come out, so the collected list has to be the
        // same whatever the cut.
        for (std::size_t at = 0; at < stream.size(); at += cut) {
            a.append(std::string_view(stream).substr(at, cut));
            auto some = types_read(a, errors);
            got.insert(got.end(), some.begin(), some.end());
        }
        EXPECT_EQ(got, (std::vector<std::string>{"3:focus", "5:run", "3:title"})) << "reads of " << cut;
        EXPECT_TRUE(errors.empty()) << cut;
    }
}

TEST(MessageAssembler, ABrokenStreamStaysBrokenAndABadPayloadIsSaidAndSkipped) {
    MessageAssembler bad_json;
    bad_json.append(encode_message(kBindingEvent, "{not json") + encode_message(kBindingEvent, R"({"change":"run"})"));
    std::vector<std::string> errors;
    // The payload that is not JSON is reported, and that drain stops there.
    EXPECT_EQ(types_read(bad_json, errors), std::vector<std::string>{});
    EXPECT_EQ(errors, std::vector<std::string>{"Sway IPC: a payload that is not JSON"});
    // The bad payload was consumed, so the next drain yields the message after it.
    EXPECT_EQ(types_read(bad_json, errors), std::vector<std::string>{"5:run"}) << "the next one still comes";

    MessageAssembler garbage;
    // These bytes have no valid header, so the first drain fails. From then on, even a well-formed
    // message appended later gives only the broken-stream error.
    garbage.append("not-i3-ipc-at-all, and long enough");
    errors.clear();
    types_read(garbage, errors);
    garbage.append(encode_message(kBindingEvent, R"({"change":"run"})"));
    types_read(garbage, errors);
    EXPECT_EQ(errors, (std::vector<std::string>{"Sway IPC: a message without a valid header",
                                                "Sway IPC: the event stream is broken"}));
}

}  // namespace
}  // namespace orvik::platform::sway
