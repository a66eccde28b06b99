/*
 * Exercises the screenshot file helpers against a real temporary folder. Reading turns a file into
 * base64 and deletes it, and any path that is not a regular file directly inside the screenshots
 * folder is refused. take_screenshot_file has a size cap, new files are created with mode 0600
 * over old files and symlinks, and a sweep empties the folder. SetUp builds root/screenshots and
 * TearDown removes the whole root, so the secret file and the link target written in root sit
 * outside the folder being read.
 */
#include "platform/screenshot.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/screenshot_files.hpp"

namespace orvik {
namespace {

namespace fs = std::filesystem;

class ReadScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid in the name gives test processes running at the same time separate folders.
        root = fs::temp_directory_path() / ("orvik-shot-" + std::to_string(::getpid()));
        folder = root / "screenshots";
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(root); }
    std::string write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    Result<std::string> read(const std::string& path) { return platform::read_screenshot_as_base64(path, folder); }
    fs::path root, folder;
};

TEST_F(ReadScreenshot, EncodesTheBytesUnchangedAndDeletesTheFile) {
    const std::string path = write(folder / "shot.png", std::string("\x89PNG\0\xFF", 6));
    auto r = read(path);
    ASSERT_TRUE(r) << r.error();
    // Six bytes form two whole 3-byte groups, so the text is eight characters with no padding. The
    // NUL and 0xFF bytes come through unchanged.
    EXPECT_EQ(*r, "iVBORwD/");
    EXPECT_FALSE(fs::exists(path));

    const std::string empty = write(folder / "empty.png", "");
    EXPECT_EQ(*read(empty), "");
    EXPECT_FALSE(fs::exists(empty));
    // A missing file inside the folder gets the system's error text, not the refusal message.
    EXPECT_EQ(read((folder / "missing.png").string()).error(), "No such file or directory");
}

// A page names the path: anything but a regular file directly in the folder is
// refused at once, and left as it was.
TEST_F(ReadScreenshot, OnlyARegularFileDirectlyInTheFolderIsReadOrDeleted) {
    const std::string secret = write(root / "id_ed25519", "private key");
    fs::create_symlink(secret, folder / "link.png");
    fs::create_directories(folder / "inner");
    const std::string nested = write(folder / "inner" / "deep.png", "x");
    // A FIFO has to be refused by its type, because it is not a regular file.
    ASSERT_EQ(mkfifo((folder / "fifo.png").c_str(), 0600), 0);
    // The refused paths are a file outside the folder, a .. escape, a symlink, a FIFO, a file one
    // level down, a subdirectory, the folder itself, a device, a bare relative name and the empty
    // string.
    const std::string refused[] = {
        secret,
        (folder / ".." / "id_ed25519").string(),
        (folder / "link.png").string(),
        (folder / "fifo.png").string(),
        nested,
        (folder / "inner").string(),
        folder.string(),
        "/dev/zero",
        "id_ed25519",
        "",
    };
    for (const std::string& path : refused) {
        auto r = read(path);
        ASSERT_FALSE(r) << path;
        EXPECT_EQ(r.error(), "Only a screenshot that the program wrote can be read") << path;
    }
    EXPECT_TRUE(fs::exists(secret));
    // The link and the FIFO themselves remain, not only what they point to.
    EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
    EXPECT_TRUE(fs::exists(folder / "fifo.png"));
    EXPECT_TRUE(fs::exists(nested));
}

TEST_F(ReadScreenshot, AFileAboveTheSizeCapIsRefusedAndKept) {
    const std::string path = write(folder / "big.png", std::string(1025, 'x'));
    // 1025 bytes is one over the 1024-byte cap passed here, so the read fails and the file stays.
    EXPECT_EQ(platform::take_screenshot_file(path, folder.string(), 1024).error(), "The screenshot file is too large");
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(ReadScreenshot, NewFilesArePrivateReplaceOldOnesAndNeverFollowALink) {
    const std::string outside = write(root / "target", "keep");
    write(folder / "old.png", "stale");
    // Creating a file over an existing name gives an empty file with mode 0600.
    auto fd = platform::create_screenshot_file(folder.string(), "old.png");
    ASSERT_TRUE(fd) << fd.error();
    struct stat st {};
    ASSERT_EQ(fstat(*fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    close(*fd);

    // window-1.png is a symlink to a file outside the folder. Creating must replace the link
    // itself and leave the target's text as "keep".
    fs::create_symlink(outside, folder / "window-1.png");
    auto replaced = platform::create_screenshot_file(folder.string(), "window-1.png");
    ASSERT_TRUE(replaced) << replaced.error();
    close(*replaced);
    EXPECT_FALSE(fs::is_symlink(folder / "window-1.png"));
    std::ifstream in(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");

    fs::create_directories(folder / "keep");
    platform::sweep_screenshots_folder(folder.string());
    // The sweep removes old.png and window-1.png, and the keep subdirectory is the one entry left.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "only the folder stays";
    EXPECT_TRUE(fs::exists(outside));
}

}  // namespace
}  // namespace orvik
