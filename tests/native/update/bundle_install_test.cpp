// The first install from an unpacked bundle: the tree becomes <root>/<version> and
// `current` follows; anything that is not a bundle's tree is never copied.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "update/bundle_install.hpp"

namespace orvik::update {
namespace {
namespace fs = std::filesystem;

// Each test gets a fresh directory from mkdtemp; root sits several levels inside it and does not
// exist until the first install has to create it.
class BundleInstall : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orvik-bundle-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of pattern in place, which is why base is read from pattern
        // afterwards.
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        base = pattern;
        root = base / "home" / ".local" / "lib" / "orvik-ai";
    }
    // Removes the temporary directory together with everything installed under it.
    void TearDown() override { fs::remove_all(base); }

    // A minimal bundle tree with only bin and share, an executable whose text tells installs
    // apart, a desktop file, and a relative symlink so the tests can check that links are copied
    // as links.
    fs::path make_tree(const std::string& name, const std::string& program) {
        fs::path tree = base / name;
        fs::create_directories(tree / "bin");
        fs::create_directories(tree / "share" / "applications");
        std::ofstream(tree / "bin" / "orvik-ai") << program;
        fs::permissions(tree / "bin" / "orvik-ai", fs::perms(0755));
        std::ofstream(tree / "share" / "applications" / "ai.orvik.desktop.desktop") << "[Desktop Entry]\n";
        fs::create_symlink("../applications", tree / "share" / "link");
        return tree;
    }
    std::string read(const fs::path& p) {
        std::ifstream in(p);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Gives the link's target text rather than the resolved path, so installs must point current
    // at a bare version name.
    std::string current() { return fs::read_symlink(root / "current").string(); }
    std::vector<std::string> root_names() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename().string());
        // Sorted so comparisons do not depend on directory iteration order.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path base, root;
};

TEST_F(BundleInstall, CopiesTheTreeAndSwitchesCurrentThenReinstallsOverIt) {
    fs::path first = make_tree("unpacked-1", "one");
    ASSERT_TRUE(install_bundle_tree(first, root, "1.0.0"));
    EXPECT_EQ(current(), "1.0.0");
    EXPECT_EQ(read(root / "current" / "bin" / "orvik-ai"), "one");
    EXPECT_TRUE(fs::is_symlink(root / "1.0.0" / "share" / "link"));
    // The copied program must keep its owner execute bit.
    EXPECT_EQ(fs::status(root / "1.0.0" / "bin" / "orvik-ai").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);

    ASSERT_TRUE(install_bundle_tree(make_tree("unpacked-2", "two"), root, "2.0.0"));
    // Reinstalling 1.0.0 from a new tree must replace its contents and move current back from
    // 2.0.0.
    ASSERT_TRUE(install_bundle_tree(make_tree("unpacked-1b", "one again"), root, "1.0.0"));
    EXPECT_EQ(current(), "1.0.0");
    EXPECT_EQ(read(root / "current" / "bin" / "orvik-ai"), "one again");
    EXPECT_EQ(root_names(), (std::vector<std::string>{"1.0.0", "2.0.0", "current"})) << "no staging folder left";

    // Run from an installed version, only the link moves.
    ASSERT_TRUE(install_bundle_tree(root / "2.0.0", root, "2.0.0"));
    EXPECT_EQ(current(), "2.0.0");
    // Source and destination are the same folder here, and its contents must survive.
    EXPECT_EQ(read(root / "2.0.0" / "bin" / "orvik-ai"), "two");
}

TEST_F(BundleInstall, RefusesWhatIsNotABundleTreeAndLeavesCurrentAlone) {
    ASSERT_TRUE(install_bundle_tree(make_tree("unpacked", "one"), root, "1.0.0"));
    fs::path prefix = make_tree("prefix", "system");  // a /usr or ~/.local: more than bin and share
    // The extra lib folder is what makes this tree a prefix rather than a bundle.
    fs::create_directories(prefix / "lib");
    fs::path bare = base / "bare";
    fs::create_directories(bare / "bin");
    std::ofstream(bare / "bin" / "orvik-ai") << "no share";
    // The trees other and other2 are made while the array is initialised; the version current
    // collides with the link's own name.
    struct Case {
        const char* what;
        fs::path tree;
        std::string version;
    } cases[] = {
        {"a prefix with other folders", prefix, "2.0.0"},
        {"no share folder", bare, "2.0.0"},
        {"a version that is a path", make_tree("other", "x"), "../2.0.0"},
        {"a version that is not one", make_tree("other2", "x"), "current"},
    };
    // Each refusal must leave the earlier install as it was: current still names 1.0.0 and no new
    // entry appears under root.
    for (const auto& c : cases) {
        EXPECT_FALSE(install_bundle_tree(c.tree, root, c.version)) << c.what;
        EXPECT_EQ(current(), "1.0.0") << c.what;
        EXPECT_EQ(root_names(), (std::vector<std::string>{"1.0.0", "current"})) << c.what;
    }
}

}  // namespace
}  // namespace orvik::update
