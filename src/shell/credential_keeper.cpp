/*
 * Keeps the sign-in credential in memory and mirrors it into an optional secret store. save always
 * updates memory first, then tries the store, and marks the change unsaved when the store fails.
 * load either pushes that unsaved change to the store or reads the store afresh, and on any store
 * failure it returns the memory copy.
 */
#include "shell/credential_keeper.hpp"

#include "base/stderr_line.hpp"

namespace orvik::shell {

CredentialKeeper::CredentialKeeper(std::shared_ptr<SecretStore> secrets, std::string key)
    : secrets_(std::move(secrets)), key_(std::move(key)) {
    if (!secrets_) stderr_line("The sign-in credential is kept in memory for this run only: ", "no credential store is available");
}

void CredentialKeeper::fall_back(const std::string& reason) {
    stderr_line("The sign-in credential is kept in memory for now (the credential store is asked again at its next use): ",
                reason);
}

std::optional<std::string> CredentialKeeper::load() {
    if (!secrets_) return memory_;
    // After a successful push, the memory copy is returned as it stands, since it is what the
    // store now holds; the store is not read back.
    if (unsaved_) {
        // The store has an older credential than this run: write ours first.
        Status s = memory_ ? secrets_->save(key_, *memory_) : secrets_->clear(key_);
        if (!s) {
            fall_back(s.error());
            return memory_;
        }
        unsaved_ = false;
        return memory_;
    }
    auto stored = secrets_->load(key_);
    if (!stored) {
        fall_back(stored.error());
        return memory_;
    }
    memory_ = std::move(*stored);
    return memory_;
}

void CredentialKeeper::save(const std::string& value) {
    // An empty value becomes nullopt, so a sign-out clears memory and, through clear, the store.
    memory_ = value.empty() ? std::nullopt : std::optional<std::string>(value);
    if (!secrets_) return;
    Status s = value.empty() ? secrets_->clear(key_) : secrets_->save(key_, value);
    // A later successful save resets the flag, so only the newest change is ever pending.
    unsaved_ = !s;
    if (!s) fall_back(s.error());
}

}  // namespace orvik::shell
