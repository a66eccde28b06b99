/*
 * Tests a JSON-backed settings store whose secret store answers synchronously. The file is written
 * after a quiet period measured by a manual scheduler, damaged files are moved aside in favour of
 * a backup, and one credential key is kept in the secret store rather than in the file. Each test
 * uses a fresh temporary folder and an in-memory secret store that can fail on demand; opening the
 * store again on the same file, scheduler and secrets stands for a new run.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

#include "shell/atomic_file.hpp"
#include "shell/json_file_store.hpp"
#include "support/manual_scheduler.hpp"

namespace fs = std::filesystem;
using orvik::Json;
using orvik::shell::JsonFileStore;

namespace {

class MemorySecrets final : public orvik::shell::SecretStore {
public:
    // A failure is returned as an error Result, while an absent key is success with an empty
    // optional.
    orvik::Result<std::optional<std::string>> load(std::string_view key) override {
        if (failing()) return orvik::Error{"no Secret Service"};
        auto it = secrets.find(std::string(key));
        if (it == secrets.end()) return std::optional<std::string>{};
        return std::optional<std::string>{it->second};
    }
    orvik::Status save(std::string_view key, std::string_view value) override {
        if (failing()) return orvik::Error{"no Secret Service"};
        // The key is converted because the map is keyed by std::string.
        secrets[std::string(key)] = value;
        return {};
    }
    orvik::Status clear(std::string_view key) override {
        if (failing()) return orvik::Error{"no Secret Service"};
        secrets.erase(std::string(key));
        return {};
    }
    // What the fake service holds; tests seed it before opening a store and read it afterward.
    std::map<std::string, std::string> secrets;
    // While true, each call fails once fail_next reaches zero.
    bool broken = false;
    // Calls that fail before the service answers again.
    int fail_next = 0;

private:
    bool failing() {
        // Uses up one forced failure per call before broken is consulted, so fail_next = 1 fails
        // only the first call.
        if (fail_next > 0) return --fail_next, true;
        return broken;
    }
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id plus the test name keeps folders apart between runs and between tests;
        // leftovers from a crashed run are removed next.
        dir = fs::temp_directory_path() / ("orvik-store-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "store.json";
        secrets = std::make_shared<MemorySecrets>();
    }
    void TearDown() override { fs::remove_all(dir); }

    // A new store on the same file and secrets acts as a restart.
    std::unique_ptr<JsonFileStore> open() { return std::make_unique<JsonFileStore>(file, scheduler, secrets); }
    // Binary mode writes the bytes as given, NULs included.
    void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    Json read_json(const fs::path& p) { return Json::parse(*orvik::shell::read_whole_file(p)); }

    fs::path dir, file;
    orvik::testing::ManualScheduler scheduler;
    std::shared_ptr<MemorySecrets> secrets;
};

TEST_F(StoreTest, MissingFileIsAnEmptyStoreCreatedByTheFirstWrite) {
    auto store = open();
    EXPECT_FALSE(store->get("welcomeCompleted")->has_value());
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(store->set("welcomeCompleted", true));
    // Nothing exists on disk until the scheduler is advanced far enough for the delayed write.
    scheduler.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(read_json(file), Json::parse(R"({"welcomeCompleted":true})"));
}

TEST_F(StoreTest, BurstOfChangesIsOneWriteAfterTheLastChange) {
    auto store = open();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(store->set("promptHistory", Json::array({i})));
        scheduler.advance(std::chrono::milliseconds(60));  // each change restarts the wait
    }
    // 60 ms after the last change the file is still missing, so the delay is longer than 60 ms.
    EXPECT_FALSE(fs::exists(file));

    // Count writes: each atomic replace is a rename into the folder.
    int fd = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(fd, 0);
    // Watching starts only now, so only the write from the final advance is counted.
    inotify_add_watch(fd, dir.c_str(), IN_MOVED_TO);
    scheduler.advance(std::chrono::milliseconds(40));
    char buf[4096];
    int store_writes = 0;
    // The non-blocking descriptor makes read fail once the queue is drained, which ends the loop.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            if (ev->len && std::string(ev->name) == "store.json") ++store_writes;
            // Each record is a header plus len bytes of name; advancing by both reaches the next
            // record.
            p += sizeof(inotify_event) + ev->len;
        }
    ::close(fd);
    EXPECT_EQ(store_writes, 1);
    EXPECT_EQ(read_json(file)["promptHistory"], Json::array({4}));
}

TEST_F(StoreTest, UnknownMembersSurviveAndValuesRoundTrip) {
    write(file, R"({"fromTheFuture":{"x":[1,2]},"themePreference":"dark"})");
    auto store = open();
    EXPECT_EQ(**store->get("themePreference"), "dark");
    ASSERT_TRUE(store->set("sendScreenshot", false));
    // save writes at once, and the backup beside the file must then equal it.
    ASSERT_TRUE(store->save());
    Json j = read_json(file);
    EXPECT_EQ(j["fromTheFuture"], Json::parse(R"({"x":[1,2]})"));
    EXPECT_EQ(j["sendScreenshot"], false);
    EXPECT_EQ(read_json(fs::path(file) += ".bak"), j);
}

TEST_F(StoreTest, DamagedFileIsMovedAsideAndTheLastGoodCopyLoaded) {
    // 100000 nesting levels exceed the 64-level limit tested below, so balanced brackets still
    // count as damaged.
    const std::string deep = R"({"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // Empty text, NUL bytes and cut-off JSON do not parse, and a top-level array or string is
    // refused because the store needs an object.
    const std::string damaged[] = {"", std::string(16, '\0'), R"({"welcomeCompleted": tr)", "[1,2]", "\"text\"", deep};
    for (const std::string& bad : damaged) {
        SCOPED_TRACE(::testing::PrintToString(bad));
        fs::remove_all(dir);
        fs::create_directories(dir);
        write(fs::path(file) += ".bak", R"({"welcomeCompleted":true})");
        write(file, bad);
        auto store = open();
        EXPECT_EQ(**store->get("welcomeCompleted"), true);
        int aside = 0;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("store.json.corrupt-", 0) == 0) {
                ++aside;
                EXPECT_EQ(*orvik::shell::read_whole_file(e.path()), bad);
            }
        EXPECT_EQ(aside, 1);
        scheduler.advance(std::chrono::milliseconds(100));
        // After the delay, the backup's content becomes the main file again.
        EXPECT_EQ(read_json(file), Json::parse(R"({"welcomeCompleted":true})"));
    }
}

TEST_F(StoreTest, NestingIsAcceptedToSixtyFourLevels) {
    // Brackets inside strings are text, not nesting.
    auto nested = [](int levels) {
        // The outer object counts as one level, so nested(64) has 63 brackets inside and is the
        // deepest text accepted.
        return R"({"s":"[[[[{{{{","x":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
    };
    write(file, nested(64));
    EXPECT_TRUE(open()->get("x")->has_value());
    write(file, nested(65));
    EXPECT_FALSE(open()->get("x")->has_value());
}

TEST_F(StoreTest, DamagedFileWithoutBackupStartsEmpty) {
    write(file, "{not json");
    auto store = open();
    // Without a backup, the store opens empty and get still succeeds.
    EXPECT_FALSE(store->get("welcomeCompleted")->has_value());
}

TEST_F(StoreTest, CredentialLivesInTheSecretStoreNeverInTheFile) {
    auto store = open();
    ASSERT_TRUE(store->set("AuthCookies", "a=1; b=2"));
    ASSERT_TRUE(store->set("user", Json::parse(R"({"email":"u@example.com"})")));
    ASSERT_TRUE(store->save());
    EXPECT_EQ(secrets->secrets["AuthCookies"], "a=1; b=2");
    // The credential reads back synchronously from the secret store.
    EXPECT_EQ(**store->get("AuthCookies"), "a=1; b=2");
    // Not one byte of the credential appears in the file.
    EXPECT_EQ(orvik::shell::read_whole_file(file)->find("a=1"), std::string::npos);

    // Sign-out: the empty string removes it.
    ASSERT_TRUE(store->set("AuthCookies", ""));
    EXPECT_TRUE(secrets->secrets.empty());
    // After clearing, a read answers success with no value.
    EXPECT_FALSE(store->get("AuthCookies")->has_value());
    // A non-string credential is refused.
    EXPECT_FALSE(store->set("AuthCookies", 42));
}

TEST_F(StoreTest, CredentialFoundInTheFileMovesToTheSecretStore) {
    write(file, R"({"AuthCookies":"old=1; older=2","themePreference":"light"})");
    auto store = open();
    EXPECT_EQ(**store->get("AuthCookies"), "old=1; older=2");
    // Opening moved the credential into the secret store; the file loses it at the next delayed
    // write.
    EXPECT_EQ(secrets->secrets["AuthCookies"], "old=1; older=2");
    scheduler.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(read_json(file), Json::parse(R"({"themePreference":"light"})"));
}

TEST_F(StoreTest, WithoutASecretServiceTheCredentialStaysInMemoryAndEachFallbackIsReported) {
    // Every secret-store call fails during this test.
    secrets->broken = true;
    ::testing::internal::CaptureStderr();
    auto store = open();
    ASSERT_TRUE(store->set("AuthCookies", "a=1; b=2"));
    EXPECT_EQ(**store->get("AuthCookies"), "a=1; b=2");
    ASSERT_TRUE(store->save());
    const std::string err = ::testing::internal::GetCapturedStderr();
    // One line per access that fell back: the set, then the get.
    size_t lines = 0;
    // Counts occurrences; each search resumes one character past the last hit.
    for (size_t at = err.find("kept in memory"); at != std::string::npos; at = err.find("kept in memory", at + 1)) ++lines;
    EXPECT_EQ(lines, 2u) << err;
    EXPECT_EQ(err.find("a=1"), std::string::npos);
    EXPECT_EQ(orvik::shell::read_whole_file(file)->find("a=1"), std::string::npos);
    // A new run does not find it.
    auto next = open();
    // The value lived only in the old store object's memory.
    EXPECT_FALSE(next->get("AuthCookies")->has_value());
}

TEST_F(StoreTest, OneFailedLookupDoesNotGiveUpTheSecretServiceForTheRun) {
    secrets->fail_next = 1;
    ::testing::internal::CaptureStderr();
    auto store = open();
    // The forced failure hits this lookup, which still answers success with nothing.
    EXPECT_FALSE(store->get("AuthCookies")->has_value());
    // The sign-in comes later in the same run; the next start finds it.
    ASSERT_TRUE(store->set("AuthCookies", "a=1; b=2"));
    EXPECT_EQ(secrets->secrets["AuthCookies"], "a=1; b=2");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("kept in memory"), std::string::npos);
    // Closing the store drops any in-memory copy, so the following read must come from the
    // service.
    store.reset();
    EXPECT_EQ(**open()->get("AuthCookies"), "a=1; b=2");
}

TEST_F(StoreTest, AChangeTheSecretServiceRefusedReachesItAtItsNextUse) {
    secrets->secrets["AuthCookies"] = "old=1";
    auto store = open();
    ::testing::internal::CaptureStderr();
    struct Case {
        const char* value;
        std::optional<std::string> expected;
    };
    // Cases in order: a new value, then the empty string, which clears the credential in the
    // service.
    for (const Case& c : {Case{"new=2", "new=2"}, Case{"", std::nullopt}}) {
        secrets->broken = true;
        ASSERT_TRUE(store->set("AuthCookies", c.value));
        // While the service is down the run keeps what it was given...
        auto during = *store->get("AuthCookies");
        // during is an optional Json; its string is compared only when present.
        EXPECT_EQ(during ? std::optional<std::string>(during->get<std::string>()) : std::nullopt, c.expected);
        // ...and the service gets it, not its older copy, once it answers again.
        secrets->broken = false;
        auto after = *store->get("AuthCookies");
        EXPECT_EQ(after ? std::optional<std::string>(after->get<std::string>()) : std::nullopt, c.expected);
        auto it = secrets->secrets.find("AuthCookies");
        // A missing entry maps to nullopt, so the clear case checks that the key was erased.
        EXPECT_EQ(it == secrets->secrets.end() ? std::nullopt : std::optional<std::string>(it->second), c.expected);
    }
    ::testing::internal::GetCapturedStderr();
}

TEST_F(StoreTest, PendingChangesAreFlushedAtQuit) {
    auto store = open();
    ASSERT_TRUE(store->set("installedAt", 1700000000000.0));
    // flush writes at once and leaves no pending timed work.
    store->flush();
    EXPECT_EQ(read_json(file)["installedAt"], 1700000000000.0);
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST_F(StoreTest, KillDuringSavesLeavesAWholeFile) {
    // A child saves a growing store in a loop; kill it at different moments.
    for (int round = 0; round < 20; ++round) {
        // Each round forks a child that saves forever and is killed with SIGKILL in the middle of
        // its loop.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            orvik::testing::ManualScheduler s;
            // The child has its own scheduler and no secret store; its value lengths cycle from
            // 2000 to 5000 characters, so consecutive saves differ in size.
            JsonFileStore store(file, s, nullptr);
            for (int i = 0;; ++i) {
                (void)store.set("promptHistory", Json::array({std::string(2000 + (i % 7) * 500, 'x'), i}));
                (void)store.save();
            }
        }
        ::usleep(2000 + round * 1500);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // Waits grow from 2 ms to 30.5 ms over the rounds; a child killed before its first save
        // leaves no file.
        if (!fs::exists(file)) continue;
        auto text = orvik::shell::read_whole_file(file);
        ASSERT_TRUE(text);
        // With exceptions off, bad text gives a discarded value instead of a throw.
        Json j = Json::parse(*text, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << "round " << round;
        EXPECT_TRUE(j.is_object());
    }
}

}  // namespace
