/*
 * only_process_named looks under a proc-style root for a numeric directory whose comm file names
 * the process. It returns that pid when exactly one process matches and 0 otherwise. The test
 * builds such a tree in a temporary directory.
 */
#include "platform/linux/app_id_process.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace orvik::platform::linux_proc {
namespace {

namespace fs = std::filesystem;

class OnlyProcessNamed : public ::testing::Test {
protected:
    void SetUp() override {
        // Any tree left from an earlier run under this name is removed before the test writes its
        // own.
        root_ = fs::temp_directory_path() / ("orvik-proc-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    void process(const std::string& pid, const std::string& comm) {
        fs::create_directories(root_ / pid);
        // The comm file is written with a trailing newline, in the same form as the kernel's file.
        std::ofstream(root_ / pid / "comm") << comm << "\n";
    }
    fs::path root_;
};

TEST_F(OnlyProcessNamed, TheOneProcessOfThatNameAndNoneWhenSeveralShareIt) {
    process("12", "foot");
    process("345", "gnome-text-edit");  // the kernel keeps 15 bytes of the name
    process("678", "kitty");
    process("679", "kitty");
    process("self", "foot");  // not a process id
    // The name is compared on the first 15 bytes only. A name shared by two pids, an unknown name,
    // an empty name and a missing root each give 0.
    EXPECT_EQ(only_process_named("foot", root_), 12);
    EXPECT_EQ(only_process_named("gnome-text-editor", root_), 345);
    EXPECT_EQ(only_process_named("kitty", root_), 0);
    EXPECT_EQ(only_process_named("alacritty", root_), 0);
    EXPECT_EQ(only_process_named("", root_), 0);
    EXPECT_EQ(only_process_named("foot", root_ / "missing"), 0);
}

}  // namespace
}  // namespace orvik::platform::linux_proc
