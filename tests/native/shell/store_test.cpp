/*
 * Tests a JSON-backed settings store that writes its file after a quiet period and keeps one
 * credential key in a separate secret store reached through callbacks. Each test gets a fresh
 * temporary folder, a manual scheduler that runs timed work only when the test advances it, and an
 * in-memory secret store that can fail on demand or hold its answers until released. Opening the
 * store again on the same file, scheduler and secrets stands for a new run of the program.
 * Credential reads record their callback's result in shared state, so a test can check later
 * whether and how a read was answered.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "shell/atomic_file.hpp"
#include "shell/json_file_store.hpp"
#include "support/manual_scheduler.hpp"

namespace fs = std::filesystem;
using orvik::Json;
using orvik::shell::JsonFileStore;

namespace {

// Answers at once, or, while `holding`, only when the test releases the calls
// (a keyring that is slow to answer).
class MemorySecrets final : public orvik::shell::SecretStore {
public:
    // Like save and clear, the work goes through answer(), so it runs now or waits in held until
    // release(); a failure is reported through done rather than returned.
    void load(std::string_view key, Loaded done) override {
        // The key is copied into the lambda because the caller's string_view may be gone by the
        // time a held call runs.
        answer([this, key = std::string(key), done = std::move(done)] {
            // The failure check runs when the call is answered, not when it is made, so changing
            // broken between the call and release() changes the outcome.
            if (failing()) return done(orvik::Error{"no Secret Service"});
            auto it = secrets.find(key);
            // An absent key answers success with an empty optional, which is distinct from the
            // error above.
            if (it == secrets.end()) return done(std::optional<std::string>{});
            done(std::optional<std::string>{it->second});
        });
    }
    void save(std::string_view key, std::string_view value, Done done) override {
        answer([this, key = std::string(key), value = std::string(value), done = std::move(done)] {
            if (failing()) return done(orvik::Error{"no Secret Service"});
            secrets[key] = value;
            done({});
        });
    }
    void clear(std::string_view key, Done done) override {
        answer([this, key = std::string(key), done = std::move(done)] {
            if (failing()) return done(orvik::Error{"no Secret Service"});
            secrets.erase(key);
            done({});
        });
    }
    // Answers the held calls one by one, in the order they were made; returns how many.
    size_t release() {
        size_t n = 0;
        // The loop rechecks held after each call, so calls that a callback makes while holding is
        // still true are answered in this same pass and counted; the ordering test relies on this
        // to get 3 from a single initially held call.
        while (!held.empty()) {
            // The call is moved out and erased before it runs, so any call it queues lands behind
            // the remaining ones instead of being erased.
            auto call = std::move(held.front());
            held.erase(held.begin());
            call();
            ++n;
        }
        return n;
    }

    // Contents of the fake service; tests seed it before opening a store and inspect it afterward.
    std::map<std::string, std::string> secrets;
    // While true, every answered call fails once fail_next is used up.
    bool broken = false;
    // Calls that fail before the service answers again.
    int fail_next = 0;
    // Checked when a call is made: while true, calls are queued in held instead of answered.
    bool holding = false;
    // Calls waiting for release(), oldest first.
    std::vector<std::function<void()>> held;

private:
    void answer(std::function<void()> call) {
        if (holding) held.push_back(std::move(call));
        else call();
    }
    bool failing() {
        // The comma expression uses up one forced failure and then reports failure, so fail_next =
        // 1 fails only the first answered call and later calls depend on broken alone.
        if (fail_next > 0) return --fail_next, true;
        return broken;
    }
};

// What a credential read answered, if it has.
struct Answer {
    // Empty until the callback runs; it then holds either an error or a lookup result that may
    // itself be absent, hence the three layers.
    std::optional<orvik::Result<std::optional<Json>>> got;
    bool answered() const { return got.has_value(); }
    std::optional<std::string> text() const {
        // Records a test failure when the read has not answered or answered with an error, yet
        // still returns nullopt then, so the caller's own comparison reports as well.
        EXPECT_TRUE(got && *got);
        if (!got || !*got || !**got) return std::nullopt;
        // Unwraps the optional, the Result and the inner optional to reach the stored Json, and
        // reads it as a string.
        return (***got).get<std::string>();
    }
};

// The callback holds the same shared Answer, so the result is kept even when it arrives after the
// store is destroyed, as the test with a destroyed store needs.
std::shared_ptr<Answer> read_credential(JsonFileStore& store) {
    auto a = std::make_shared<Answer>();
    store.get_async("AuthCookies", [a](orvik::Result<std::optional<Json>> r) { a->got = std::move(r); });
    return a;
}

// The credential as a read answers it from a store that answers at once.
std::optional<std::string> credential(JsonFileStore& store) {
    // This is valid only while the secret store answers at once; with holding set, answered() is
    // false and this check fails.
    auto a = read_credential(store);
    EXPECT_TRUE(a->answered());
    return a->text();
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Combining the process id with the test name keeps runs and tests from sharing files, and
        // remove_all clears anything a crashed earlier run left behind.
        dir = fs::temp_directory_path() / ("orvik-store-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "store.json";
        secrets = std::make_shared<MemorySecrets>();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Each call builds a new store over the same file, scheduler and secret store, which the tests
    // use to mimic a restart.
    std::unique_ptr<JsonFileStore> open() { return std::make_unique<JsonFileStore>(file, scheduler, secrets); }
    // Binary mode writes the bytes exactly as given, including the NUL bytes that one damaged case
    // uses.
    void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    Json read_json(const fs::path& p) { return Json::parse(*orvik::shell::read_whole_file(p)); }

    fs::path dir, file;
    // The delayed write happens only when a test advances this scheduler; the first test checks
    // this by looking for the file before and after.
    orvik::testing::ManualScheduler scheduler;
    std::shared_ptr<MemorySecrets> secrets;
};

TEST_F(StoreTest, MissingFileIsAnEmptyStoreCreatedByTheFirstWrite) {
    auto store = open();
    EXPECT_FALSE(store->get("welcomeCompleted")->has_value());
    // Reading from an absent file must not create it; only the first write does.
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(store->set("welcomeCompleted", true));
    // 100 ms is long enough for the delayed write to run, and the next test bounds the delay more
    // tightly.
    scheduler.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(read_json(file), Json::parse(R"({"welcomeCompleted":true})"));
}

TEST_F(StoreTest, BurstOfChangesIsOneWriteAfterTheLastChange) {
    auto store = open();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(store->set("promptHistory", Json::array({i})));
        scheduler.advance(std::chrono::milliseconds(60));  // each change restarts the wait
    }
    // Five changes 60 ms apart leave 60 ms since the last change, and the file is still missing,
    // so the delay is longer than 60 ms.
    EXPECT_FALSE(fs::exists(file));

    // Count writes: each atomic replace is a rename into the folder.
    int fd = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(fd, 0);
    // The watch is added only now, so only the write triggered by the next advance is counted.
    inotify_add_watch(fd, dir.c_str(), IN_MOVED_TO);
    // This brings the quiet time after the last change to 100 ms, which must produce exactly one
    // rename.
    scheduler.advance(std::chrono::milliseconds(40));
    char buf[4096];
    int store_writes = 0;
    // The descriptor is non-blocking, so read returns -1 once the queue is drained, which ends the
    // loop.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            if (ev->len && std::string(ev->name) == "store.json") ++store_writes;
            // Each event record is a fixed header followed by len bytes of name, so this steps to
            // the next record.
            p += sizeof(inotify_event) + ev->len;
        }
    ::close(fd);
    EXPECT_EQ(store_writes, 1);
    // Only the last value in the burst, 4, reaches the file.
    EXPECT_EQ(read_json(file)["promptHistory"], Json::array({4}));
}

TEST_F(StoreTest, UnknownMembersSurviveAndValuesRoundTrip) {
    // fromTheFuture is a member the store does not use; it must still survive a save.
    write(file, R"({"fromTheFuture":{"x":[1,2]},"themePreference":"dark"})");
    auto store = open();
    EXPECT_EQ(**store->get("themePreference"), "dark");
    ASSERT_TRUE(store->set("sendScreenshot", false));
    ASSERT_TRUE(store->save());
    Json j = read_json(file);
    EXPECT_EQ(j["fromTheFuture"], Json::parse(R"({"x":[1,2]})"));
    EXPECT_EQ(j["sendScreenshot"], false);
    // After save, the .bak file next to the store holds the same content as the main file.
    EXPECT_EQ(read_json(fs::path(file) += ".bak"), j);
}

TEST_F(StoreTest, DamagedFileIsMovedAsideAndTheLastGoodCopyLoaded) {
    // 100000 nested arrays go far past the 64-level limit checked below, so this text counts as
    // damaged even though its brackets balance.
    const std::string deep = R"({"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // The cases are empty text, sixteen NUL bytes, cut-off JSON, an array and a string at top
    // level (valid JSON but not an object), and the deep text.
    const std::string damaged[] = {"", std::string(16, '\0'), R"({"welcomeCompleted": tr)", "[1,2]", "\"text\"", deep};
    for (const std::string& bad : damaged) {
        SCOPED_TRACE(::testing::PrintToString(bad));
        // The folder is rebuilt for each case so the count of moved-aside files starts at zero.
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
                // The moved-aside copy must hold the damaged bytes unchanged.
                EXPECT_EQ(*orvik::shell::read_whole_file(e.path()), bad);
            }
        EXPECT_EQ(aside, 1);
        scheduler.advance(std::chrono::milliseconds(100));
        // Once the delay passes, the backup's contents are written back as the main file.
        EXPECT_EQ(read_json(file), Json::parse(R"({"welcomeCompleted":true})"));
    }
}

TEST_F(StoreTest, NestingIsAcceptedToSixtyFourLevels) {
    // Brackets inside strings are text, not nesting.
    auto nested = [](int levels) {
        // The outer object counts as one level, so levels - 1 brackets give the total: nested(64)
        // holds 63 brackets and nested(65) holds 64.
        return R"({"s":"[[[[{{{{","x":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
    };
    write(file, nested(64));
    EXPECT_TRUE(open()->get("x")->has_value());
    write(file, nested(65));
    // There is no backup here, so rejected text leaves the store empty and x is absent.
    EXPECT_FALSE(open()->get("x")->has_value());
}

TEST_F(StoreTest, DamagedFileWithoutBackupStartsEmpty) {
    write(file, "{not json");
    auto store = open();
    EXPECT_FALSE(store->get("welcomeCompleted")->has_value());
}

TEST_F(StoreTest, CredentialLivesInTheSecretStoreNeverInTheFile) {
    auto store = open();
    // AuthCookies is the key the store routes to the secret store instead of the file.
    ASSERT_TRUE(store->set("AuthCookies", "a=1; b=2"));
    ASSERT_TRUE(store->set("user", Json::parse(R"({"email":"u@example.com"})")));
    ASSERT_TRUE(store->save());
    EXPECT_EQ(secrets->secrets["AuthCookies"], "a=1; b=2");
    EXPECT_EQ(credential(*store), "a=1; b=2");
    // No part of the credential may appear in the saved file.
    EXPECT_EQ(orvik::shell::read_whole_file(file)->find("a=1"), std::string::npos);
    // A synchronous read would wait on the credential store.
    EXPECT_FALSE(store->get("AuthCookies"));

    // Sign-out: the empty string removes it.
    ASSERT_TRUE(store->set("AuthCookies", ""));
    EXPECT_TRUE(secrets->secrets.empty());
    EXPECT_EQ(credential(*store), std::nullopt);
    // A non-string value for the credential is refused.
    EXPECT_FALSE(store->set("AuthCookies", 42));
    std::optional<orvik::Status> refused;
    store->set_async("AuthCookies", 42, [&](orvik::Status s) { refused = s; });
    // The refusal reaches the callback before set_async returns, since refused is checked right
    // away.
    ASSERT_TRUE(refused);
    EXPECT_FALSE(*refused);
}

TEST_F(StoreTest, CredentialFoundInTheFileMovesToTheSecretStore) {
    write(file, R"({"AuthCookies":"old=1; older=2","themePreference":"light"})");
    auto store = open();
    EXPECT_EQ(credential(*store), "old=1; older=2");
    EXPECT_EQ(secrets->secrets["AuthCookies"], "old=1; older=2");
    scheduler.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(read_json(file), Json::parse(R"({"themePreference":"light"})"));
}

TEST_F(StoreTest, WithoutASecretServiceTheCredentialStaysInMemoryAndEachFallbackIsReported) {
    // Every secret-store answer fails for the whole of this test.
    secrets->broken = true;
    ::testing::internal::CaptureStderr();
    auto store = open();
    ASSERT_TRUE(store->set("AuthCookies", "a=1; b=2"));
    EXPECT_EQ(credential(*store), "a=1; b=2");
    ASSERT_TRUE(store->save());
    const std::string err = ::testing::internal::GetCapturedStderr();
    // One line per access that fell back: the set, then the get.
    size_t lines = 0;
    // Counts occurrences of the fallback text; each search resumes one character past the previous
    // hit.
    for (size_t at = err.find("kept in memory"); at != std::string::npos; at = err.find("kept in memory", at + 1)) ++lines;
    EXPECT_EQ(lines, 2u) << err;
    // The fallback messages must never contain the credential's value.
    EXPECT_EQ(err.find("a=1"), std::string::npos);
    EXPECT_EQ(orvik::shell::read_whole_file(file)->find("a=1"), std::string::npos);
    // A new run does not find it.
    auto next = open();
    // The in-memory value belonged to the previous store object and the service still fails, so
    // the read answers success with no value.
    EXPECT_EQ(credential(*next), std::nullopt);
}

TEST_F(StoreTest, OneFailedLookupDoesNotGiveUpTheSecretServiceForTheRun) {
    // Only the first secret-store call fails; later calls reach the service.
    secrets->fail_next = 1;
    ::testing::internal::CaptureStderr();
    auto store = open();
    // The failed lookup answers with an absent value rather than an error, which text() checks.
    EXPECT_EQ(credential(*store), std::nullopt);
    // The sign-in comes later in the same run; the next start finds it.
    ASSERT_TRUE(store->set("AuthCookies", "a=1; b=2"));
    EXPECT_EQ(secrets->secrets["AuthCookies"], "a=1; b=2");
    // The failed lookup is still reported as a fallback.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("kept in memory"), std::string::npos);
    // Destroying the store first means the next read can only come from the secret store, not from
    // memory.
    store.reset();
    EXPECT_EQ(credential(*open()), "a=1; b=2");
}

TEST_F(StoreTest, AChangeTheSecretServiceRefusedReachesItAtItsNextUse) {
    secrets->secrets["AuthCookies"] = "old=1";
    auto store = open();
    ::testing::internal::CaptureStderr();
    struct Case {
        const char* value;
        std::optional<std::string> expected;
    };
    // Two changes in turn: a new value, then the empty string, which clears the credential.
    for (const Case& c : {Case{"new=2", "new=2"}, Case{"", std::nullopt}}) {
        secrets->broken = true;
        ASSERT_TRUE(store->set("AuthCookies", c.value));
        // While the service is down the run keeps what it was given...
        EXPECT_EQ(credential(*store), c.expected);
        // ...and the service gets it, not its older copy, once it answers again.
        secrets->broken = false;
        EXPECT_EQ(credential(*store), c.expected);
        auto it = secrets->secrets.find("AuthCookies");
        // A missing entry in the service maps to nullopt, so the clear case checks that the key
        // was erased.
        EXPECT_EQ(it == secrets->secrets.end() ? std::nullopt : std::optional<std::string>(it->second), c.expected);
    }
    ::testing::internal::GetCapturedStderr();
}

TEST_F(StoreTest, CredentialAccessesAnswerInTheOrderTheyWereMadeWhileTheStoreIsSlow) {
    secrets->secrets["AuthCookies"] = "old=1";
    auto store = open();
    // From here on, the fake queues every call until release().
    secrets->holding = true;
    auto before = read_credential(*store);
    std::optional<orvik::Status> written;
    store->set_async("AuthCookies", "new=2", [&](orvik::Status s) { written = s; });
    auto after = read_credential(*store);
    auto also_after = read_credential(*store);
    // One call at a time reaches the store: a later one could overtake it there.
    EXPECT_EQ(secrets->held.size(), 1u);
    // Nothing answers before the store does; other keys are not held up.
    EXPECT_FALSE(before->answered() || written || after->answered());
    EXPECT_TRUE(store->set("themePreference", "dark"));
    EXPECT_EQ(**store->get("themePreference"), "dark");
    // One call at a time, in order: the read, the write, then one read for the two behind it.
    EXPECT_TRUE(store->credential_writing());
    EXPECT_EQ(secrets->release(), 3u);
    EXPECT_FALSE(store->credential_writing());
    EXPECT_EQ(before->text(), "old=1");
    ASSERT_TRUE(written && *written);
    EXPECT_EQ(after->text(), "new=2");
    // The two reads queued behind the write share one lookup, and both see the value written
    // before them.
    EXPECT_EQ(also_after->text(), "new=2");
    EXPECT_EQ(secrets->secrets["AuthCookies"], "new=2");
}

TEST_F(StoreTest, AnAnswerArrivingAfterTheStoreIsGoneIsHarmless) {
    auto store = open();
    secrets->holding = true;
    auto pending = read_credential(*store);
    store->set_async("AuthCookies", "a=1", [](orvik::Status) {});
    // The store is destroyed while both of its calls still wait in the fake.
    store.reset();
    secrets->release();
    // The read's callback still runs and fills the shared Answer.
    EXPECT_TRUE(pending->answered());
    EXPECT_EQ(secrets->secrets["AuthCookies"], "a=1");
}

TEST_F(StoreTest, PendingChangesAreFlushedAtQuit) {
    auto store = open();
    ASSERT_TRUE(store->set("installedAt", 1700000000000.0));
    // flush writes now instead of waiting for the delay.
    store->flush();
    EXPECT_EQ(read_json(file)["installedAt"], 1700000000000.0);
    // flush also leaves no timed work behind in the scheduler.
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST_F(StoreTest, KillDuringSavesLeavesAWholeFile) {
    // A child saves a growing store in a loop; kill it at different moments.
    for (int round = 0; round < 20; ++round) {
        // Each round forks a child that saves forever, then kills it with SIGKILL, which gives the
        // store no chance to finish or clean up.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child has its own scheduler and passes nullptr for the secret store; each
            // value's string length cycles through 2000, 2500 … 5000, so consecutive saves differ
            // in size.
            orvik::testing::ManualScheduler s;
            JsonFileStore store(file, s, nullptr);
            for (int i = 0;; ++i) {
                (void)store.set("promptHistory", Json::array({std::string(2000 + (i % 7) * 500, 'x'), i}));
                (void)store.save();
            }
        }
        ::usleep(2000 + round * 1500);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // The wait grows from 2 ms in round 0 to 30.5 ms in round 19 (2000 + 19 × 1500 µs), so
        // kills land at different points of the loop; a child killed before its first save leaves
        // no file to check.
        if (!fs::exists(file)) continue;
        auto text = orvik::shell::read_whole_file(file);
        ASSERT_TRUE(text);
        // With exceptions off, unparsable text yields a discarded value instead of a throw, so a
        // torn file fails the assertion and names its round.
        Json j = Json::parse(*text, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << "round " << round;
        EXPECT_TRUE(j.is_object());
    }
}

}  // namespace
