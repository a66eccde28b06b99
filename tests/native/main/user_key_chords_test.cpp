/*
 * Tests read_user_key_chords and set_type_instead on a keychords.json in a per-process temporary
 * folder. Reading yields the object only when the file parses, stays within depth and size bounds
 * and holds an object. In every other case it yields null and writes a stderr line. Writing marks
 * one application's entry as typed, matching the name without regard to case, and refuses a file
 * that is not an object.
 */
#include "main/user_key_chords.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

namespace orvik {
namespace {

TEST(UserKeyChords, OnlyAWellFormedObjectIsTaken) {
    // The pid in the folder name keeps test processes running at the same time apart.
    const auto dir = std::filesystem::temp_directory_path() / ("orvik-chords-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "keychords.json";
    struct Case {
        const char* what;
        std::string text;  // empty: no file
        Json expected;
    } cases[] = {
        {"no file", "", Json()},
        {"an object", R"({"XTerm": {"paste": "ctrl+shift+v"}})", Json{{"XTerm", {{"paste", "ctrl+shift+v"}}}}},
        {"not JSON", "{XTerm:", Json()},
        {"not an object", R"(["ctrl+v"])", Json()},
        {"too deep", std::string(100, '[') + std::string(100, ']'), Json()},
        {"too large", "{\"a\": \"" + std::string(70 * 1024, 'x') + "\"}", Json()},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(file);
        if (!c.text.empty()) std::ofstream(file) << c.text;
        ::testing::internal::CaptureStderr();
        Json got = read_user_key_chords(file);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, c.expected) << c.what;
        // A missing file reads as null silently, while every other refusal writes to stderr.
        EXPECT_EQ(err.empty(), c.expected.is_object() || c.text.empty()) << c.what << ": " << err;
    }
    std::filesystem::remove_all(dir);
}

TEST(UserKeyChords, TypingIsRecordedUnderTheNameTheFileHasAndEveryOtherEntryIsKept) {
    const auto dir = std::filesystem::temp_directory_path() / ("orvik-type-" + std::to_string(::getpid()));
    const auto file = dir / "keychords.json";
    struct Case {
        const char* what;
        std::string before;  // empty: no file (nor folder)
        std::optional<Json> after;  // nullopt: refused, the file unchanged
    } cases[] = {
        {"no file", "", Json{{"Remote", {{"type", true}}}}},
        {"another app's entry", R"({"XTerm": "ctrl+shift+v"})",
         Json{{"XTerm", "ctrl+shift+v"}, {"Remote", {{"type", true}}}}},
        {"its paste chord as text, another case", R"({"remote": "shift+Insert"})",
         Json{{"remote", {{"paste", "shift+Insert"}, {"type", true}}}}},
        {"its object", R"({"REMOTE": {"copy": null, "type": false}})",
         Json{{"REMOTE", {{"copy", nullptr}, {"type", true}}}}},
        {"not JSON", "{Remote:", std::nullopt},
    };
    for (const Case& c : cases) {
        // remove_all takes the folder too, so the no-file case also shows that the folder gets
        // created.
        std::filesystem::remove_all(dir);
        if (!c.before.empty()) {
            std::filesystem::create_directories(dir);
            std::ofstream(file) << c.before;
        }
        ::testing::internal::CaptureStderr();
        Status s = set_type_instead(file, "Remote");
        ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(s.ok(), c.after.has_value()) << c.what;
        if (c.after) {
            EXPECT_EQ(read_user_key_chords(file), *c.after) << c.what;
        } else {
            EXPECT_EQ(s.error(), "keychords.json is not a JSON object of key chords; it was left as it is");
            // The refused file must still hold exactly the bytes written before.
            std::ifstream in(file);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.before);
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orvik
