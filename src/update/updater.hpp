// The window shell's updater facility: asks the feed addresses in order, and downloads,
// verifies and installs the release found. The blocking work runs on one worker thread,
// which never outlives the updater: going away stops a transfer and waits for the worker.
// Results come back through `post` on the main loop.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "update/release_feed.hpp"

namespace orvik::update {

struct UpdaterConfig {
    std::vector<std::string> feed_addresses;  // the first may hold {{target}}, {{arch}}, {{current_version}}
    std::string public_key_setting;
    std::string running_version;
    std::filesystem::path install_root;  // ~/.local/lib/orvik-ai
    // Not run from a per-user install's version folder: updates are announced, never
    // downloaded (the package manager's, or a build tree's).
    bool managed = false;
    size_t max_download = size_t{512} << 20;
    size_t max_feed = size_t{1} << 20;
    std::function<void(std::function<void()>)> post;  // runs a function on the main loop
};

class Updater {
public:
    explicit Updater(UpdaterConfig config);
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;
    ~Updater();

    // Answers null (no update) or {available, version, managed}.
    void check(std::function<void(Result<Json>)> done);
    void download_and_install(std::function<void(Status)> done);

    // The worker's part of a check, for tests: no thread, no post. A release is offered
    // only when newer than both the running version and the one `current` points at.
    Result<std::optional<Release>> find_release(std::stop_token stop = {}) const;
    Status install(const Release& release, std::stop_token stop = {}) const;

    // Leftovers of an interrupted install younger than this may still be another
    // process's install in progress; none takes this long.
    static constexpr std::chrono::seconds kLeftoverAge{3600};

private:
    void start(std::function<void(std::stop_token)> work);
    Status newer_than_installed(const std::string& version) const;

    UpdaterConfig config_;
    std::optional<Release> pending_;
    bool busy_ = false;
    // Results posted by the worker find the updater only while it lives.
    std::shared_ptr<Updater*> self_ = std::make_shared<Updater*>(this);
    std::jthread worker_;  // last: stopped and joined before the rest goes
};

}  // namespace orvik::update
