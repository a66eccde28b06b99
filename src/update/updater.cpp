#include "update/updater.hpp"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "update/minisign.hpp"
#include "update/release_install.hpp"
#include "update/release_verification.hpp"
#include "update/update_download.hpp"
#include "update/version_order.hpp"

namespace orvik::update {
namespace fs = std::filesystem;

Updater::Updater(UpdaterConfig config) : config_(std::move(config)) {}

Result<std::optional<Release>> Updater::find_release() const {
    std::string last = "no feed address configured";
    for (const auto& address : config_.feed_addresses) {
        std::string url = feed_address(address, "linux", "x86_64", config_.running_version);
        if (std::string why = refuse_address(url); !why.empty()) return error(why);
        auto answer = fetch_text(url, config_.max_feed);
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
                auto newer = is_newer(feed.release.version, config_.running_version);
                if (!newer) return newer.take_error();
                if (!*newer) return std::optional<Release>{};
                return std::optional<Release>{std::move(feed.release)};
            }
        }
    }
    return error("update: no feed address answered (" + last + ")");
}

Status Updater::install(const Release& release) const {
    auto key = parse_public_key_setting(config_.public_key_setting);
    if (!key) return key.take_error();
    std::error_code ec;
    fs::create_directories(config_.install_root, ec);
    if (ec) return error("update: cannot create " + config_.install_root.string() + ": " + ec.message());
    std::string pattern = (config_.install_root / ".download-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return error("update: cannot create the download file");
    std::unique_ptr<FILE, int (*)(FILE*)> file(::fdopen(fd, "wb"), &std::fclose);
    struct Remove {
        std::string path;
        ~Remove() { ::unlink(path.c_str()); }
    } remove{pattern};
    if (!file) return error("update: cannot write the download file");
    if (auto s = download_to(release.url, file.get(), config_.max_download); !s) return s;
    file.reset();
    auto digest = digest_file(pattern);
    if (!digest) return digest.take_error();
    if (auto s = verify_release(*key, release.signature, *digest, {release.version, config_.running_version}); !s)
        return s;
    return install_release(pattern, config_.install_root, release.version);
}

void Updater::check(std::function<void(Result<Json>)> done) {
    if (busy_) return done(error("update: a check or install is already running"));
    busy_ = true;
    std::thread([this, done = std::move(done)] {
        auto found = find_release();
        config_.post([this, done, found = std::move(found)]() mutable {
            busy_ = false;
            if (!found) return done(found.take_error());
            pending_ = *found;
            if (!pending_) return done(Json(nullptr));
            done(Json{{"available", true}, {"version", pending_->version}, {"managed", config_.managed}});
        });
    }).detach();
}

void Updater::download_and_install(std::function<void(Status)> done) {
    if (busy_) return done(error("update: a check or install is already running"));
    if (!pending_) return done(error("update: no update was found to install"));
    if (config_.managed) return done(error("update: this install is updated by the package manager"));
    busy_ = true;
    std::thread([this, release = *pending_, done = std::move(done)] {
        Status s = install(release);
        config_.post([this, done, s] {
            busy_ = false;
            if (s) pending_.reset();
            done(s);
        });
    }).detach();
}

}  // namespace orvik::update
