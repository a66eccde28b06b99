// The command table's checks of a call's arguments, before any body runs.
#include <gtest/gtest.h>

#include <optional>

#include "bridge/command_table.hpp"
#include "shell/command_context.hpp"
#include "support/fake_shell.hpp"

using orvik::ArgType;
using orvik::CommandContext;
using orvik::CommandTable;
using orvik::Json;
using orvik::Result;
using orvik::testing::FakeApp;

namespace {

// The reply is captured through the callback. The EXPECT requires that it arrived before dispatch
// returned, because the optional is read right after.
Result<Json> call(const CommandTable& t, CommandContext& ctx, std::string_view name, Json args = Json::object()) {
    std::optional<Result<Json>> out;
    t.dispatch(name, args, ctx, [&](Result<Json> r) { out.emplace(std::move(r)); });
    EXPECT_TRUE(out.has_value());
    return std::move(*out);
}

TEST(CommandTable, RejectsBadCallsBeforeTheBodyRuns) {
    CommandTable t;
    int runs = 0;
    // Each argument is a key and a type. The trailing false marks "flag" as optional, which is why
    // it can be left out below.
    t.add({"probe", {{"text", ArgType::String}, {"n", ArgType::Number}, {"flag", ArgType::Boolean, false}},
           [&](CommandContext&, const Json&) -> Result<Json> {
               ++runs;
               return Json(nullptr);
           },
           {}});
    FakeApp app;
    CommandContext ctx{app.add_window("main"), app};

    // Each case only needs its fragment to appear in the error, so the rest of the wording can
    // change freely.
    struct Case {
        const char* name;
        Json args;
        const char* expected_fragment;
    } cases[] = {
        {"unknown", Json::object(), "command unknown not found"},
        {"probe", Json::parse(R"({"n":1})"), "missing required key text"},
        {"probe", Json::parse(R"({"text":null,"n":1})"), "missing required key text"},
        {"probe", Json::parse(R"({"text":5,"n":1})"), "expected a string"},
        {"probe", Json::parse(R"({"text":"a","n":"1"})"), "expected a number"},
        {"probe", Json::parse(R"({"text":"a","n":1,"flag":"yes"})"), "expected a boolean"},
        {"probe", Json::array(), "expected an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        auto r = call(t, ctx, c.name, c.args);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find(c.expected_fragment), std::string::npos) << r.error();
    }
    // None of the refused calls reached the body.
    EXPECT_EQ(runs, 0);
    // Extra keys are ignored; optional ones may be left out.
    EXPECT_TRUE(call(t, ctx, "probe", Json::parse(R"({"text":"a","n":1.5,"extra":[1]})")));
    EXPECT_EQ(runs, 1);
}

}  // namespace
