// The sign-in credential between the credential store and memory. The store
// is asked at every access: one that fails (a keyring still starting at login,
// a locked collection, a D-Bus timeout) is asked again at the next one, and
// only the access that failed is served from memory, with a line on standard
// error. A change the store could not take is kept and written to it at the
// next access that finds it working, so a sign-in is never lost to one bad
// moment.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "shell/secret_store.hpp"

namespace orvik::shell {

class CredentialKeeper {
public:
    // `secrets` may be null: the credential then lives in memory for the run.
    CredentialKeeper(std::shared_ptr<SecretStore> secrets, std::string key);

    std::optional<std::string> load();
    // The empty text signs out (removes the credential).
    void save(const std::string& value);

private:
    void fall_back(const std::string& reason);

    std::shared_ptr<SecretStore> secrets_;
    std::string key_;
    // The credential as this run last knew it.
    std::optional<std::string> memory_;
    // A change the credential store has not taken yet.
    bool unsaved_ = false;
};

}  // namespace orvik::shell
