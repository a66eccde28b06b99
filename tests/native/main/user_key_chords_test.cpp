#include "main/user_key_chords.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace orvik {
namespace {

TEST(UserKeyChords, OnlyAWellFormedObjectIsTaken) {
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
        EXPECT_EQ(err.empty(), c.expected.is_object() || c.text.empty()) << c.what << ": " << err;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orvik
