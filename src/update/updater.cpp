/*
 * check and download_and_install refuse while busy_ is set and hand their blocking work to start,
 * which runs it on the single jthread. The work posts its result back through config_.post, and
 * there busy_ is cleared and pending_ updated. Posted closures hold a weak_ptr to self_, so one
 * that runs after the updater is gone does nothing. A release found by a check becomes pending_,
 * which download_and_install copies to the worker and clears only once it is installed.
 */
#include "update/updater.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "base/unique_fd.hpp"
#include "update/minisign.hpp"
#include "update/release_install.hpp"
#include "update/release_verification.hpp"
#include "update/update_download.hpp"
#include "update/version_folders.hpp"
#include "update/version_order.hpp"

namespace orvik::update {
namespace fs = std::filesystem;

Updater::Updater(UpdaterConfig config) : config_(std::move(config)) {}

// Stopping first makes a running transfer end at its next progress call, so the join does not wait
// for a whole download.
Updater::~Updater() {
    worker_.request_stop();
    if (worker_.joinable()) worker_.join();
}

// An offer equal to or older than the version already installed beside this one (the
// one a restart would run) is no update: it would download again at every check, or
// move `current` backwards.
Status Updater::newer_than_installed(const std::string& version) const {
    auto newer = is_newer(version, config_.running_version);
    if (!newer) return newer.take_error();
    if (!*newer) return error("update: " + version + " is not newer than the running " + config_.running_version);
    if (config_.managed) return Status::success();
    // A missing link, or one not naming a plain version, leaves only the running-version test.
    // With running 1.2.0 and current at 1.3.0, an offer of 1.3.0 is refused.
    if (auto installed = current_version(config_.install_root)) {
        auto beyond = is_newer(version, *installed);
        if (!beyond) return beyond.take_error();
        if (!*beyond) return error("update: " + version + " is not newer than the installed " + *installed);
    }
    return Status::success();
}

Result<std::optional<Release>> Updater::find_release(std::stop_token stop) const {
    std::string last = "no feed address configured";
    // Addresses are tried in order. A failed fetch or a next_address answer moves on and keeps its
    // reason for the final error, while a none, failed or release answer ends the search. With no
    // addresses, the error reads "no feed address answered (no feed address configured)".
    for (const auto& address : config_.feed_addresses) {
        std::string url = feed_address(address, "linux", "x86_64", config_.running_version);
        if (std::string why = refuse_address(url); !why.empty()) return error(why);
        auto answer = fetch_text(url, config_.max_feed, stop);
        if (!answer) {
            last = answer.error();
            continue;
        }
        FeedAnswer feed = read_feed_answer(answer->status, answer->body);
        switch (feed.kind) {
            case FeedAnswer::Kind::none:
                return std::optional<Release>{};
            case FeedAnswer::Kind::failed:
                return error("update: " + feed.reason);
            case FeedAnswer::Kind::next_address:
                last = url + ": " + feed.reason;
                continue;
            case FeedAnswer::Kind::release: {
                if (!parse_version(feed.release.version)) return error("update: not a version: " + feed.release.version);
                // Any refusal here, including one caused by an unparsable running or installed
                // version, is reported as no update rather than as an error.
                if (!newer_than_installed(feed.release.version)) return std::optional<Release>{};
                return std::optional<Release>{std::move(feed.release)};
            }
        }
    }
    return error("update: no feed address answered (" + last + ")");
}

Status Updater::install(const Release& release, std::stop_token stop) const {
    if (config_.managed) return error("update: only a per-user install updates itself");
    // `current` may have moved since the check (another instance, an install by hand).
    if (auto s = newer_than_installed(release.version); !s) return s;
    auto key = parse_public_key_setting(config_.public_key_setting);
    if (!key) return key.take_error();
    std::error_code ec;
    fs::create_directories(config_.install_root, ec);
    if (ec) return error("update: cannot create " + config_.install_root.string() + ": " + ec.message());
    // Unnamed as soon as it exists: an interrupted download leaves nothing, and the file
    // that is verified is the one unpacked, read through this one descriptor.
    std::string pattern = (config_.install_root / ".download-XXXXXX").string();
    UniqueFd file(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!file) return error("update: cannot create the download file");
    ::unlink(pattern.c_str());
    if (auto s = download_to(release.url, file.get(), config_.max_download, stop); !s) return s;
    auto digest = digest_fd(file.get());
    if (!digest) return error("update: " + digest.error());
    // Only the feed version and the running version are filled in; target and arch keep Expected's
    // linux and x86_64, the same values the feed address was built with.
    if (auto s = verify_release(*key, release.signature, *digest, {release.version, config_.running_version}); !s)
        return s;
    // A stop that arrives after the download is checked once more here, before anything is
    // unpacked or `current` moves.
    if (stop.stop_requested()) return error("update: cancelled");
    return install_release(file.get(), config_.install_root, release.version);
}

void Updater::start(std::function<void(std::stop_token)> work) {
    busy_ = true;
    // The last worker has posted its result (busy_ was cleared on the main loop): joining
    // it waits only for its return.
    if (worker_.joinable()) worker_.join();
    worker_ = std::jthread(std::move(work));
}

void Updater::check(std::function<void(Result<Json>)> done) {
    if (busy_) return done(error("update: a check or install is already running"));
    // The worker reads config_ through this, which holds because the destructor joins the worker;
    // only the posted closure, which may run later, goes through self.
    start([this, done = std::move(done), self = std::weak_ptr<Updater*>(self_)](std::stop_token stop) {
        if (!config_.managed) remove_leftovers(config_.install_root, kLeftoverAge);
        auto found = find_release(stop);
        config_.post([self, done, found = std::move(found)]() mutable {
            auto alive = self.lock();
            if (!alive) return;
            Updater& u = **alive;
            u.busy_ = false;
            // On failure, pending_ keeps whatever an earlier check found.
            if (!found) return done(found.take_error());
            u.pending_ = *found;
            if (!u.pending_) return done(Json(nullptr));
            done(Json{{"available", true}, {"version", u.pending_->version}, {"managed", u.config_.managed}});
        });
    });
}

void Updater::download_and_install(std::function<void(Status)> done) {
    if (busy_) return done(error("update: a check or install is already running"));
    if (!pending_) return done(error("update: no update was found to install"));
    if (config_.managed) return done(error("update: only a per-user install updates itself"));
    // The release is copied into the worker, so pending_ is touched only by the posted closure. It
    // is reset only after a successful install, so after a failure download_and_install can be
    // called again.
    start([this, release = *pending_, done = std::move(done),
           self = std::weak_ptr<Updater*>(self_)](std::stop_token stop) {
        Status s = install(release, stop);
        config_.post([self, done, s] {
            auto alive = self.lock();
            if (!alive) return;
            Updater& u = **alive;
            u.busy_ = false;
            if (s) u.pending_.reset();
            done(s);
        });
    });
}

}  // namespace orvik::update
