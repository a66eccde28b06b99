// Putting a release in place: hostile archive entries, a full disk, and the `current`
// link that moves only once the new version is whole.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "update/release_install.hpp"
#include "support/minisign_keys.hpp"

namespace orvik::update {
namespace {
namespace fs = std::filesystem;

// One archive member; type takes libarchive's AE_IF file types and defaults to a regular file.
struct Entry {
    std::string name;
    mode_t type = AE_IFREG;
    std::string data;  // file bytes, or a link's target
};

// Writes a zstd-compressed pax tar in the given order, so a test controls which member the
// installer meets first. Directories get 0755 and everything else 0644; only regular files carry a
// size and data, and a character device gets a fixed device number.
void write_tar(const fs::path& path, const std::vector<Entry>& entries) {
    archive* a = archive_write_new();
    archive_write_add_filter_zstd(a);
    archive_write_set_format_pax_restricted(a);
    // ASSERT_EQ returns from this void function on failure, leaving the test failed.
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, e.type == AE_IFDIR ? 0755 : 0644);
        if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.data.c_str());
        if (e.type == AE_IFREG) archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        if (e.type == AE_IFCHR) archive_entry_set_rdev(entry, makedev(1, 3));
        archive_write_header(a, entry);
        if (e.type == AE_IFREG) archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// The updater installs through the descriptor it verified.
Status install_file(const fs::path& archive, const fs::path& root, const std::string& version) {
    // O_CLOEXEC keeps the descriptor out of any child process; it is closed whatever
    // install_release returns, and a failed open comes back as an error Status like any other
    // failure.
    int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return error("cannot open " + archive.string());
    Status s = install_release(fd, root, version);
    ::close(fd);
    return s;
}

// share/orvik-ai/docs/sub points at its own folder, so docs/link through sub/readme lands on
// docs/readme: a link through a link that stays inside must be accepted. share and share/orvik-ai
// have no entries of their own, so parent folders must be created as needed.
const std::vector<Entry> kGoodTree = {
    {"bin/", AE_IFDIR, ""},
    {"bin/orvik-ai", AE_IFREG, "#!/bin/sh\necho 2.0.0\n"},
    {"share/orvik-ai/readme", AE_IFREG, "hello"},
    {"share/orvik-ai/link", AE_IFLNK, "readme"},
    {"share/orvik-ai/docs/", AE_IFDIR, ""},
    {"share/orvik-ai/docs/link", AE_IFLNK, "sub/readme"},
    {"share/orvik-ai/docs/sub", AE_IFLNK, "."},
    {"share/orvik-ai/docs/readme", AE_IFREG, "docs"},
};

class ReleaseInstall : public ::testing::Test {
protected:
    void SetUp() override {
        // The old install is version 1.0.0 holding a program that reads old, with current as a
        // relative link to it; tmp is used only for its temporary directory.
        root = fs::path(tmp.dir()) / "lib" / "orvik-ai";
        fs::create_directories(root / "1.0.0" / "bin");
        std::ofstream(root / "1.0.0" / "bin" / "orvik-ai") << "old";
        fs::create_directory_symlink("1.0.0", root / "current");
        archive = fs::path(tmp.dir()) / "release.tar.zst";
    }
    // Nothing of a refused install is left: only the old version and `current` on it.
    void expect_untouched() {
        // Compares the link text exactly, so a link to an equivalent path would fail.
        EXPECT_EQ(fs::read_symlink(root / "current"), "1.0.0");
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        // Only these two names: a staging folder or half-written 2.0.0 left behind fails here.
        EXPECT_EQ(names, (std::vector<std::string>{"1.0.0", "current"}));
    }
    test::MinisignKeys tmp;
    fs::path root, archive;
};

TEST_F(ReleaseInstall, InstallsBesideTheOldVersionAndSwitchesCurrent) {
    write_tar(archive, kGoodTree);
    auto s = install_file(archive, root, "2.0.0");
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(fs::read_symlink(root / "current"), "2.0.0");
    EXPECT_TRUE(fs::exists(root / "1.0.0" / "bin" / "orvik-ai"));
    // Reading through current shows the new version's links resolve inside it.
    EXPECT_EQ(test::read_file_text((root / "current" / "share/orvik-ai/link").string()), "hello");
    EXPECT_EQ(test::read_file_text((root / "current" / "share/orvik-ai/docs/link").string()), "docs");
    // Installing the version that is now current again is refused and changes nothing.
    EXPECT_FALSE(install_file(archive, root, "2.0.0"));
    EXPECT_EQ(fs::read_symlink(root / "current"), "2.0.0");
}

TEST_F(ReleaseInstall, RefusesHostileEntriesAndInstallsNothing) {
    // link climbing within resolves to share/orvik-ai/readme, inside the tree, yet must be
    // refused. In the chain, q is the folder itself, so p = q/.. already climbs one level and p2
    // one more; the later-half-first case names q before q exists.
    const std::vector<std::pair<const char*, std::vector<Entry>>> cases = {
        {"absolute name", {{"/tmp/orvik-evil", AE_IFREG, "x"}}},
        {"dot-dot name", {{"bin/../../evil", AE_IFREG, "x"}}},
        {"leading dot-dot", {{"../evil", AE_IFREG, "x"}}},
        {"absolute link", {{"bin/sh", AE_IFLNK, "/bin/sh"}}},
        {"link climbing out", {{"share/up", AE_IFLNK, "../../.."}}},
        {"link climbing within", {{"share/orvik-ai/up", AE_IFLNK, "../orvik-ai/readme"}}},
        // Each link alone looks harmless by name; followed in turn they leave the folder.
        {"chain of links", {{"q", AE_IFLNK, "."}, {"p", AE_IFLNK, "q/.."}, {"p2", AE_IFLNK, "p/.."}}},
        {"chain of links, later half first", {{"p", AE_IFLNK, "q/.."}, {"q", AE_IFLNK, "."}}},
        {"write through a link", {{"out", AE_IFLNK, "."}, {"out/../../evil", AE_IFREG, "x"}}},
        {"character device", {{"bin/null", AE_IFCHR, ""}}},
        {"fifo", {{"bin/pipe", AE_IFIFO, ""}}},
        {"no program inside", {{"share/readme", AE_IFREG, "x"}}},
    };
    // Each hostile list is appended to the good tree, so the archive is otherwise valid and the
    // refusal must come from the hostile entries; the no-program case uses its entries alone.
    for (const auto& [name, hostile] : cases) {
        std::vector<Entry> entries = kGoodTree;
        entries.insert(entries.end(), hostile.begin(), hostile.end());
        if (std::string(name) == "no program inside") entries = hostile;
        write_tar(archive, entries);
        Status s = install_file(archive, root, "2.0.0");
        ASSERT_FALSE(s) << name;
        // The error must say refused, or name the missing program for the case that has none.
        EXPECT_NE(s.error().find(std::string(name) == "no program inside" ? "no bin/orvik-ai" : "refused"),
                  std::string::npos)
            << name << ": " << s.error();
        expect_untouched();
        EXPECT_FALSE(fs::exists("/tmp/orvik-evil")) << name;
        // tmp.dir() is two levels above root, where a name climbing out of the install would land.
        EXPECT_FALSE(fs::exists(fs::path(tmp.dir()) / "evil")) << name;
    }
}

TEST_F(ReleaseInstall, RefusesCutShortOrNonArchiveAndPathLikeVersions) {
    write_tar(archive, kGoodTree);
    std::string bytes = test::read_file_text(archive.string());
    // Keeps only the first half of a valid archive, so reading fails part way through.
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
    EXPECT_FALSE(install_file(archive, root, "2.0.0"));
    expect_untouched();
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << "not an archive at all";
    EXPECT_FALSE(install_file(archive, root, "2.0.0"));
    expect_untouched();
    // A whole archive again, so each version below is refused for its name alone: a path, the
    // link's own name, empty, or a nested path.
    write_tar(archive, kGoodTree);
    for (const char* version : {"../2.0.0", "current", "", "2.0.0/x"}) {
        EXPECT_FALSE(install_file(archive, root, version)) << version;
        expect_untouched();
    }
}

TEST_F(ReleaseInstall, AFullDiskInstallsNothing) {
    std::vector<Entry> entries = kGoodTree;
    entries.push_back({"share/orvik-ai/big", AE_IFREG, std::string(256 * 1024, 'b')});
    write_tar(archive, entries);
    // A file-size limit stands in for a full disk: writes fail part way, as with ENOSPC.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // process.
        std::signal(SIGXFSZ, SIG_IGN);
        // 64 KiB is below the 256 KiB member, so writing that file fails part way.
        rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        Status s = install_file(archive, root, "2.0.0");
        // Exit 0 means an install that should have failed succeeded, 1 a failure that names
        // writing, 2 any other failure; _exit skips the test framework's cleanup in the child.
        _exit(s ? 0 : s.error().find("writing") != std::string::npos ? 1 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The child worked on the same root, so this checks that its failed install left nothing
    // behind.
    expect_untouched();
}

}  // namespace
}  // namespace orvik::update
