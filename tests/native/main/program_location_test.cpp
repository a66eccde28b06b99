// Which programs update themselves: only one the updater laid out in a version folder.
#include <gtest/gtest.h>

#include "main/program_location.hpp"

namespace orvik {
namespace {

TEST(ProgramLocation, OnlyAVersionFolderOfTheRootUpdatesItself) {
    const std::filesystem::path root = "/home/u/.local/lib/orvik-ai";
    const std::pair<const char*, bool> cases[] = {
        {"/home/u/.local/lib/orvik-ai/0.1.6/bin/orvik-ai", true},
        {"/home/u/.local/lib/orvik-ai/1.0.0-rc.1/bin/orvik-ai", true},
        {"/home/u/src/orvik/build/test/src/main/orvik-ai", false},  // a build tree
        {"/home/u/.local/bin/orvik-ai", false},                      // cmake --install --prefix ~/.local
        {"/usr/bin/orvik-ai", false},                                // the package
        {"/home/u/.local/lib/orvik-ai/.incoming-x1/bin/orvik-ai", false},
        {"/home/u/.local/lib/orvik-ai/current/bin/orvik-ai", false},
        {"/home/u/.local/lib/orvik-ai/0.1.6/orvik-ai", false},
        {"/home/u/.local/lib/orvik-ai/0.1.6/bin/other", false},
        {"/home/u/.local/lib/orvik-ai/0.1.6/x/bin/orvik-ai", false},
        {"/home/u/.local/lib/orvik-ai-old/0.1.6/bin/orvik-ai", false},
    };
    for (const auto& [binary, expected] : cases)
        EXPECT_EQ(runs_from_version_folder(binary, root), expected) << binary;
}

}  // namespace
}  // namespace orvik
