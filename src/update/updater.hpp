// The window shell's updater facility: asks the feed addresses in order, and downloads,
// verifies and installs the release found. The blocking work runs on a worker thread;
// results come back through `post` on the main loop.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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
    // The program runs from a folder the user cannot write: updates are the package manager's.
    bool managed = false;
    size_t max_download = size_t{512} << 20;
    size_t max_feed = size_t{1} << 20;
    std::function<void(std::function<void()>)> post;  // runs a function on the main loop
};

class Updater {
public:
    explicit Updater(UpdaterConfig config);
    // Answers null (no update) or {available, version, managed}.
    void check(std::function<void(Result<Json>)> done);
    void download_and_install(std::function<void(Status)> done);

    // The worker's part of a check, for tests: no thread, no post.
    Result<std::optional<Release>> find_release() const;
    Status install(const Release& release) const;

private:
    UpdaterConfig config_;
    std::optional<Release> pending_;
    bool busy_ = false;
};

}  // namespace orvik::update
