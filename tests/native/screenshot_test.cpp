/*
 * Checks the one-argument read_screenshot_as_base64 in a temporary folder named by the pid. The
 * file's bytes come back as base64 and the file is deleted, an empty file gives empty text, and
 * paths that cannot be read give the system's error text while nothing is removed.
 */
#include "platform/screenshot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvik {
namespace {

namespace fs = std::filesystem;

class ReadScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("orvik-shot-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
    fs::path dir;
};

TEST_F(ReadScreenshot, EncodesTheBytesUnchangedAndDeletesTheFile) {
    const std::string path = write("shot.png", std::string("\x89PNG\0\xFF", 6));
    auto r = platform::read_screenshot_as_base64(path);
    ASSERT_TRUE(r) << r.error();
    // Six bytes make two whole 3-byte groups, so the text is eight characters with no padding.
    EXPECT_EQ(*r, "iVBORwD/");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(ReadScreenshot, EmptyFileGivesEmptyTextAndIsDeleted) {
    const std::string path = write("empty.png", "");
    EXPECT_EQ(*platform::read_screenshot_as_base64(path), "");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(ReadScreenshot, UnreadablePathsAnswerTheSystemTextAndDeleteNothing) {
    auto missing = platform::read_screenshot_as_base64((dir / "missing.png").string());
    EXPECT_EQ(missing.error(), "No such file or directory");
    auto directory = platform::read_screenshot_as_base64(dir.string());
    // A directory fails with the system's text, and the check below confirms it is left in place.
    EXPECT_EQ(directory.error(), "Is a directory");
    EXPECT_TRUE(fs::exists(dir));
}

}  // namespace
}  // namespace orvik
