/*
 * Keeps the settings as one JSON object in memory. It is loaded at construction and written back
 * by a debounced scheduler task, by save or by flush, each write going to the file and then to its
 * .bak copy. The credential key is diverted to CredentialKeeper on every get and set. Any copy of
 * it found in the file at load is moved there and erased from the file. lock_ guards data_, dirty_
 * and pending_ between callers and the scheduled write.
 */
#include "shell/json_file_store.hpp"

#include <chrono>

#include <fmt/format.h>

#include "base/json_depth.hpp"
#include "base/stderr_line.hpp"
#include "shell/atomic_file.hpp"

namespace orvik::shell {
namespace {

std::filesystem::path with_suffix(const std::filesystem::path& p, std::string_view suffix) {
    std::filesystem::path out = p;
    out += std::string(suffix);
    return out;
}

std::optional<Json> parse_object(const std::string& text) {
    // Depth is checked first, so a deeply nested file is refused without being handed to the
    // parser.
    if (json_nested_deeper_than(text)) return std::nullopt;
    Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

}  // namespace

JsonFileStore::JsonFileStore(std::filesystem::path file, Scheduler& scheduler, std::shared_ptr<SecretStore> secrets)
    : file_(std::move(file)), scheduler_(scheduler), credential_(std::move(secrets), std::string(kCredentialKey)) {
    // Loading comes first so that a credential left in the file can be found and moved out.
    load();
    move_credential_out_of_file();
}

JsonFileStore::~JsonFileStore() {
    std::lock_guard g(lock_);
    // A pending save is cancelled, not run; changes that were not flushed before destruction are
    // not written.
    if (pending_) scheduler_.cancel(*pending_);
}

void JsonFileStore::load() {
    auto text = read_whole_file(file_);
    if (!text) {
        // A missing file is an empty store; it is created by the first write.
        if (std::filesystem::exists(file_))
            stderr_line("Failed to read store, starting empty: ", text.error());
        return;
    }
    if (auto obj = parse_object(*text)) {
        data_ = std::move(*obj);
        return;
    }
    // Keep the damaged file for inspection and fall back to the last good copy.
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch()).count();
    std::filesystem::path aside = with_suffix(file_, fmt::format(".corrupt-{}", now));
    std::error_code ec;
    std::filesystem::rename(file_, aside, ec);
    stderr_line("Store file is not a JSON object (or nests too deep), moved aside: ", ec ? ec.message() : aside.string());
    if (auto bak = read_whole_file(with_suffix(file_, ".bak")); bak) {
        if (auto obj = parse_object(*bak)) {
            data_ = std::move(*obj);
            // Marked dirty so that the recovered data is written back to the file that was moved
            // aside.
            dirty_ = true;
            schedule_save();
        }
    }
}

void JsonFileStore::move_credential_out_of_file() {
    auto it = data_.find(kCredentialKey);
    if (it == data_.end()) return;
    Json old = std::move(*it);
    data_.erase(it);
    dirty_ = true;
    schedule_save();
    // A non-string or empty value is dropped rather than moved; either way, the key leaves the
    // file.
    if (old.is_string() && !old.get<std::string>().empty()) {
        if (Status s = set(kCredentialKey, std::move(old)); !s)
            stderr_line("Failed to move the credential to the credential store: ", s.error());
    }
}

Result<std::optional<Json>> JsonFileStore::get(std::string_view key) {
    std::lock_guard g(lock_);
    if (key == kCredentialKey) {
        auto secret = credential_.load();
        if (!secret) return std::optional<Json>{};
        return std::optional<Json>{Json(std::move(*secret))};
    }
    auto it = data_.find(key);
    if (it == data_.end()) return std::optional<Json>{};
    return std::optional<Json>{*it};
}

Status JsonFileStore::set(std::string_view key, Json value) {
    std::lock_guard g(lock_);
    if (key == kCredentialKey) {
        if (!value.is_string()) return Error{"AuthCookies must be a string"};
        credential_.save(value.get<std::string>());
        return {};
    }
    data_[std::string(key)] = std::move(value);
    dirty_ = true;
    schedule_save();
    return {};
}

void JsonFileStore::schedule_save() {
    // Debounce: every change restarts the wait.
    if (pending_) scheduler_.cancel(*pending_);
    pending_ = scheduler_.schedule(kSaveDelay, [this] {
        std::lock_guard g(lock_);
        pending_.reset();
        if (Status s = write_locked(); !s) stderr_line("Failed to save store: ", s.error());
    });
}

Status JsonFileStore::save() {
    std::lock_guard g(lock_);
    if (pending_) {
        scheduler_.cancel(*pending_);
        pending_.reset();
    }
    return write_locked();
}

void JsonFileStore::flush() {
    std::lock_guard g(lock_);
    if (!dirty_) return;
    if (pending_) {
        scheduler_.cancel(*pending_);
        pending_.reset();
    }
    if (Status s = write_locked(); !s) stderr_line("Failed to save store: ", s.error());
}

Status JsonFileStore::write_locked() {
    // A clean store still writes when the file is missing, so save on a fresh store creates a file
    // holding an empty object.
    if (!dirty_ && std::filesystem::exists(file_)) return {};
    // The replace handler substitutes for invalid UTF-8 in strings instead of failing the dump.
    const std::string text = data_.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    if (Status s = write_file_atomically(file_, text); !s) return s;
    // Cleared only after the main file is written, so a failed write keeps the changes for the
    // next attempt.
    dirty_ = false;
    // The backup is only ever replaced by content that was just written whole.
    if (Status s = write_file_atomically(with_suffix(file_, ".bak"), text); !s)
        stderr_line("Failed to update store backup: ", s.error());
    return {};
}

}  // namespace orvik::shell
