// The updater against a real HTTP server on loopback: the two feed addresses in order,
// and a download that is too large, cut short or signed by another key installs nothing.
#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "update/release_verification.hpp"
#include "update/updater.hpp"
#include "update/version_folders.hpp"
#include "support/minisign_keys.hpp"

namespace orvik::update {
namespace {
namespace fs = std::filesystem;

class UpdaterLoop : public ::testing::Test {
protected:
    void SetUp() override {
        keys.make_key("vendor");
        keys.make_key("other");
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        // The server thread runs listen_after_bind, and the spin that follows waits until it
        // reports running, so no test request can reach the port before the listener accepts.
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
        origin = "http://127.0.0.1:" + std::to_string(port);
        root = fs::path(keys.dir()) / "lib";
        fs::create_directories(root / "1.0.0" / "bin");
        // The link target is the bare relative name, so reading the link gives "1.0.0" and the
        // tests compare against folder names, not paths.
        fs::create_directory_symlink("1.0.0", root / "current");
        // A real bundle: a zstd tar of an install tree.
        fs::path tree = fs::path(keys.dir()) / "tree";
        fs::create_directories(tree / "bin");
        std::ofstream(tree / "bin" / "orvik-ai") << "#!/bin/sh\n";
        bundle = keys.dir() + "/orvik-ai-2.0.0-linux-x86_64.tar.zst";
        // Needs a tar with --zstd on PATH; a nonzero exit stops setup before the test body runs,
        // so no test works against a missing bundle.
        ASSERT_EQ(std::system(("tar --zstd -C '" + tree.string() + "' -cf '" + bundle + "' .").c_str()), 0);
        // The whole archive is held in memory so handlers can serve it as is, serve a copy with a
        // flipped bit, or serve only a prefix of it.
        bytes = test::read_file_text(bundle);
    }
    void TearDown() override {
        // Set before stopping so a content provider still looping in the cut-download test returns
        // false, letting server.stop finish and the join below return.
        stop_serving = true;
        server.stop();
        thread.join();
    }
    // The first address is the query endpoint, whose placeholders the updater fills in; the second
    // is the plain feed it falls back to. The default cap of 1 << 20 is 1048576 bytes, far above
    // the bundle size, so only the case that lowers it hits the limit.
    UpdaterConfig config(size_t max_download = 1 << 20) {
        return UpdaterConfig{{origin + "/api/update?target={{target}}&arch={{arch}}&current_version={{current_version}}",
                              origin + "/latest.json"},
                             keys.key_setting("vendor"), "1.0.0", root, false, max_download, 1 << 16, {}};
    }
    Updater updater(size_t max_download = 1 << 20) { return Updater(config(max_download)); }
    // Builds a feed with one linux-x86_64 entry pointing at /bundle; signing with "other", or with
    // a version that differs from the offered one, produces the mismatches the refusal tests need.
    std::string release_json(const std::string& signer, const std::string& version = "2.0.0") {
        std::string sig = keys.sign(signer, bundle, make_trusted_comment(version, "linux", "x86_64"));
        return Json{{"version", version}, {"platforms", {{"linux-x86_64", {{"url", origin + "/bundle"}, {"signature", sig}}}}}}
            .dump();
    }
    std::vector<std::string> names_in_root() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename());
        // Sorted so the comparison does not depend on the order the directory iterator returns
        // entries.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Registers /api/update to record each query as target/arch/current_version and answer
    // first_status. A latest of "-" leaves /latest.json to the test, and an empty latest makes
    // that address answer 500, so both addresses fail.
    void serve_feed(int first_status, const std::string& latest) {
        // first_status and latest are captured by value because the handler runs on the server
        // thread long after this call returns.
        server.Get("/api/update", [=, this](const httplib::Request& req, httplib::Response& res) {
            queries.push_back(req.get_param_value("target") + "/" + req.get_param_value("arch") + "/" +
                              req.get_param_value("current_version"));
            res.status = first_status;
        });
        if (latest == "-") return;  // the test serves /latest.json itself
        server.Get("/latest.json", [=](const httplib::Request&, httplib::Response& res) {
            if (latest.empty()) res.status = 500;
            else res.set_content(latest, "application/json");
        });
    }
    // Passes only if `current` still names 1.0.0 and the root holds nothing but 1.0.0 and
    // `current`, so any staging file or half-unpacked folder left behind fails it.
    void expect_untouched() {
        EXPECT_EQ(fs::read_symlink(root / "current"), "1.0.0");
        EXPECT_FALSE(fs::exists(root / "2.0.0"));
        for (const auto& e : fs::directory_iterator(root))
            EXPECT_TRUE(e.path().filename() == "1.0.0" || e.path().filename() == "current") << e.path();
    }

    test::MinisignKeys keys;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string origin, bundle, bytes;
    fs::path root;
    std::vector<std::string> queries;
    // Atomic because TearDown writes it on the test thread while a content provider reads it on
    // the server thread.
    std::atomic<bool> stop_serving{false};
};

// A 204 from the first address counts as an answer with no release: the result is empty, and
// exactly one query is recorded, with target, arch and the running version filled in.
TEST_F(UpdaterLoop, AsksTheAddressesInOrder) {
    serve_feed(204, release_json("vendor"));
    auto none = updater().find_release();
    ASSERT_TRUE(none) << none.error();
    EXPECT_FALSE(none->has_value());
    EXPECT_EQ(queries, std::vector<std::string>{"linux/x86_64/1.0.0"});
}

TEST_F(UpdaterLoop, FallsBackToLatestAndTreatsTheRunningVersionAsNone) {
    // The first address fails with 500, so the plain feed is read; it offers 1.0.0, the running
    // version, which must come back as no release rather than an offer.
    serve_feed(500, Json{{"version", "1.0.0"}, {"url", origin + "/bundle"}, {"signature", "s"}}.dump());
    auto none = updater().find_release();
    ASSERT_TRUE(none) << none.error();
    EXPECT_FALSE(none->has_value());
}

TEST_F(UpdaterLoop, FailsWhenNoAddressAnswers) {
    // Both addresses answer 500, so find_release must fail instead of reporting no release.
    serve_feed(500, "");
    auto failed = updater().find_release();
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("no feed address answered"), std::string::npos) << failed.error();
}

TEST_F(UpdaterLoop, InstallsAGenuineReleaseAndSwitchesCurrent) {
    serve_feed(500, release_json("vendor"));
    server.Get("/bundle", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(bytes, "application/zstd");
    });
    auto u = updater();
    auto found = u.find_release();
    ASSERT_TRUE(found && found->has_value()) << (found ? "none" : found.error());
    Status s = u.install(**found);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(fs::read_symlink(root / "current"), "2.0.0");
    // The download had no name to leave behind.
    EXPECT_EQ(names_in_root(), (std::vector<std::string>{"1.0.0", "2.0.0", "current"}));
}

// Running 1.0.0 with 2.0.0 installed and waiting for a restart: an offer must be newer
// than both, or it would download again at every check, or move `current` backwards.
TEST_F(UpdaterLoop, OffersOnlyWhatIsNewerThanTheInstalledVersionToo) {
    // Simulates an update waiting for a restart: 2.0.0 is installed and `current` points at it,
    // while the config still says the running version is 1.0.0.
    fs::create_directories(root / "2.0.0" / "bin");
    fs::remove(root / "current");
    fs::create_directory_symlink("2.0.0", root / "current");
    std::string feed;
    int downloads = 0;
    // "-" lets this test register its own /latest.json reading `feed` by reference, so each loop
    // round can change the offered version.
    serve_feed(500, "-");
    server.Get("/latest.json", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(feed, "application/json");
    });
    server.Get("/bundle", [&](const httplib::Request&, httplib::Response& res) {
        ++downloads;
        res.set_content(bytes, "application/zstd");
    });
    // 2.0.0 equals the installed version, 1.5.0 lies between the two, and 1.0.0 equals the running
    // one; each must be refused by both find_release and install.
    for (const char* version : {"2.0.0", "1.5.0", "1.0.0"}) {
        feed = release_json("vendor", version);
        auto none = updater().find_release();
        ASSERT_TRUE(none) << version << ": " << none.error();
        EXPECT_FALSE(none->has_value()) << version;
        // Asked to install it anyway (found before `current` moved), nothing is fetched.
        Status refused = updater().install(Release{version, "", "", origin + "/bundle", "sig"});
        ASSERT_FALSE(refused) << version;
        EXPECT_NE(refused.error().find("is not newer than the"), std::string::npos) << refused.error();
    }
    // Zero downloads shows every refusal came before any request to /bundle.
    EXPECT_EQ(downloads, 0);
    EXPECT_EQ(fs::read_symlink(root / "current"), "2.0.0");
    // 2.0.1 is newer than both the running and the installed version, so it is the first offer
    // that must come through.
    feed = release_json("vendor", "2.0.1");
    auto found = updater().find_release();
    ASSERT_TRUE(found && found->has_value());
    EXPECT_EQ((*found)->version, "2.0.1");
}

TEST_F(UpdaterLoop, AProgramOutsideAVersionFolderAnnouncesOnly) {
    serve_feed(500, release_json("vendor"));
    UpdaterConfig c = config();
    // With managed set, find_release still reports the release, but install must refuse and leave
    // the root as it was.
    c.managed = true;
    Updater u(std::move(c));
    auto found = u.find_release();
    ASSERT_TRUE(found && found->has_value());
    Status refused = u.install(**found);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("only a per-user install updates itself"), std::string::npos) << refused.error();
    expect_untouched();
}

// Quitting in the middle of a download: the transfer is cut and the worker joined before
// the updater goes, and what the worker posted on its way out reports nothing.
TEST_F(UpdaterLoop, GoingAwayCutsTheDownloadAndWaitsForTheWorker) {
    serve_feed(500, release_json("vendor"));
    std::atomic<bool> sending{false}, client_gone{false};
    server.Get("/bundle", [&](const httplib::Request&, httplib::Response& res) {
        // The provider sends one byte and then keeps returning true every 10 ms, so the transfer
        // hangs until the client drops the connection or TearDown sets stop_serving.
        res.set_content_provider(bytes.size(), "application/zstd",
                                 [&](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset == 0) {
                                         sending = true;
                                         return sink.write(bytes.data(), 1);
                                     }
                                     // The rest never comes: only the client going ends it.
                                     if (!sink.is_writable()) client_gone = true;
                                     std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                     return !client_gone && !stop_serving;
                                 });
    });
    std::mutex m;
    // The queue acts as the host's event loop: the updater's post pushes callbacks here, and
    // run_posted runs them on the test thread. The lock is released before each call, so a
    // callback that posts again does not deadlock.
    std::deque<std::function<void()>> posted;
    auto run_posted = [&] {
        for (;;) {
            std::function<void()> f;
            {
                std::lock_guard lock(m);
                if (posted.empty()) return;
                f = std::move(posted.front());
                posted.pop_front();
            }
            f();
        }
    };
    bool reported = false;
    {
        UpdaterConfig c = config();
        c.post = [&](std::function<void()> f) {
            std::lock_guard lock(m);
            posted.push_back(std::move(f));
        };
        Updater u(std::move(c));
        std::optional<Result<Json>> checked;
        u.check([&](Result<Json> r) { checked = std::move(r); });
        // Up to 2000 rounds of 5 ms, about 10 s, for the check's result to be posted and run.
        for (int i = 0; i < 2000 && !checked; ++i) {
            run_posted();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(checked && *checked);
        u.download_and_install([&](Status) { reported = true; });
        while (!sending) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Runs whatever the worker posted while shutting down; none of it may call the install
    // callback.
    run_posted();
    EXPECT_FALSE(reported);
    // Without the cut the transfer would go on until curl's own 60 s stall limit.
    for (int i = 0; i < 2000 && !client_gone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(client_gone);
    expect_untouched();
}

// Two hours back must be older than Updater::kLeftoverAge and a fresh file younger. The expected
// count of 2 is .incoming-old1 and .download-old2: the new ones are too young, .hidden-old5 has
// another prefix, and 1.0.0 is a version folder.
TEST(UpdaterLeftovers, RemovesWhatAnInterruptedInstallLeftOnceItIsOld) {
    test::MinisignKeys tmp;
    const fs::path root = fs::path(tmp.dir()) / "lib";
    fs::create_directories(root / "1.0.0" / "bin");
    fs::create_directories(root / ".incoming-old1" / "bin");
    std::ofstream(root / ".incoming-old1" / "bin" / "orvik-ai") << "half";
    std::ofstream(root / ".download-old2") << "half";
    fs::create_directories(root / ".incoming-new3");
    std::ofstream(root / ".download-new4") << "still coming";
    std::ofstream(root / ".hidden-old5") << "not ours";
    const time_t hours_ago = std::time(nullptr) - 2 * 3600;
    // utimbuf holds the access time and then the modification time; both are set to two hours ago.
    const utimbuf old{hours_ago, hours_ago};
    for (const char* name : {".incoming-old1", ".download-old2", ".hidden-old5", "1.0.0"})
        ASSERT_EQ(::utime((root / name).c_str(), &old), 0) << name;
    EXPECT_EQ(remove_leftovers(root, Updater::kLeftoverAge), 2);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".download-new4", ".hidden-old5", ".incoming-new3", "1.0.0"}));
}

// Every refusal at the download and signature steps, through the whole install: each
// is reported, and `current` and the versions folder stay as they were.
TEST_F(UpdaterLoop, ABadDownloadInstallsNothing) {
    const std::string comment = make_trusted_comment("2.0.0", "linux", "x86_64");
    const std::string good = keys.sign("vendor", bundle, comment);
    auto feed = [this](const std::string& sig, const std::string& version = "2.0.0") {
        return Json{{"version", version}, {"platforms", {{"linux-x86_64", {{"url", origin + "/bundle"}, {"signature", sig}}}}}}
            .dump();
    };
    // The signature's third line is the trusted comment.
    std::string edited = good;
    {
        // start lands just past the second newline, at the start of the third line; that line is
        // replaced with a comment for 3.0.0, so the signature over the comment no longer holds.
        const size_t start = edited.find('\n', edited.find('\n') + 1) + 1;
        edited.replace(start, edited.find('\n', start) - start,
                       "trusted comment: " + make_trusted_comment("3.0.0", "linux", "x86_64"));
    }
    std::string flipped = bytes;
    // XOR with 0x01 flips the lowest bit of the middle byte, keeping the length the same while
    // changing the archive's contents.
    flipped[flipped.size() / 2] ^= 0x01;
    auto serve = [](const std::string& body) {
        return [body](httplib::Response& r) { r.set_content(body, "application/zstd"); };
    };
    struct Case {
        const char* name;
        std::string feed;
        std::function<void(httplib::Response&)> answer;
        size_t cap;
        const char* says;
    };
    // Each case gives a name, the feed, the /bundle answer, the download cap and a phrase the
    // error must contain. The edited comment is offered as 3.0.0 so it agrees with the offer, and
    // a cap of bytes.size() - 1 is exactly one byte short of the archive.
    const Case cases[] = {
        {"signed by another key", feed(keys.sign("other", bundle, comment)), serve(bytes), 1 << 20, "another key"},
        {"a flipped bit in the archive", feed(good), serve(flipped), 1 << 20, "archive does not match"},
        {"an edited trusted comment", feed(edited, "3.0.0"), serve(bytes), 1 << 20, "trusted comment does not match"},
        {"a legacy unhashed signature", feed(keys.sign("vendor", bundle, comment, true)), serve(bytes), 1 << 20,
         "legacy"},
        {"an old signed release offered as newer", feed(good, "2.0.1"), serve(bytes), 1 << 20, "is not the offered"},
        {"signed for another architecture", feed(keys.sign("vendor", bundle, make_trusted_comment("2.0.0", "linux", "aarch64"))),
         serve(bytes), 1 << 20, "aarch64"},
        {"a truncated signature", feed(good.substr(0, good.size() / 2)), serve(bytes), 1 << 20, "signature"},
        {"larger than the cap", feed(good), serve(bytes), bytes.size() - 1, "larger than"},
        {"not found", feed(good), [](httplib::Response& r) { r.status = 404; }, 1 << 20, "status 404"},
        {"cut short", feed(good),
         [this](httplib::Response& r) {
             // The full length is announced but only half is written before the provider returns
             // false, so the response ends early.
             std::string half = bytes.substr(0, bytes.size() / 2);
             size_t full = bytes.size();
             r.set_content_provider(full, "application/zstd",
                                    [half](size_t offset, size_t, httplib::DataSink& sink) {
                                        if (offset < half.size()) return sink.write(half.data(), half.size());
                                        return false;
                                    });
         },
         1 << 20, "partial"},
    };
    // Handlers are registered once (the first match wins); each case swaps what they answer.
    std::string current_feed;
    // The /bundle handler calls this by reference, so each case replaces what the single
    // registered handler answers.
    std::function<void(httplib::Response&)> answer;
    serve_feed(500, "-");
    server.Get("/latest.json", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(current_feed, "application/json");
    });
    server.Get("/bundle", [&](const httplib::Request&, httplib::Response& res) { answer(res); });
    for (const auto& c : cases) {
        current_feed = c.feed;
        answer = c.answer;
        // A fresh updater per case, built with that case's cap, so no state carries over from the
        // case before.
        auto u = updater(c.cap);
        auto found = u.find_release();
        ASSERT_TRUE(found && found->has_value()) << c.name;
        Status s = u.install(**found);
        ASSERT_FALSE(s) << c.name;
        EXPECT_NE(s.error().find(c.says), std::string::npos) << c.name << ": " << s.error();
        expect_untouched();
        // The edited-comment and offered-as-newer cases offer 3.0.0 and 2.0.1; neither folder may
        // appear.
        EXPECT_FALSE(fs::exists(root / "3.0.0")) << c.name;
        EXPECT_FALSE(fs::exists(root / "2.0.1")) << c.name;
    }
}

TEST(UpdaterAddresses, RefusesPlainHttpAwayFromLoopback) {
    // A plain http address on a non-loopback host; the test expects find_release to fail with an
    // error naming it insecure.
    Updater u(UpdaterConfig{{"http://updates.example.com/latest.json"}, "", "1.0.0", "/nonexistent", false, 1, 1, {}});
    auto refused = u.find_release();
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("insecure"), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace orvik::update
