// The sign-in credential between the credential store and memory. The store
// is asked at every access: one that fails (a keyring still starting at login,
// a locked collection, a D-Bus timeout) is asked again at the next one, and
// only the access that failed is served from memory, with a line on standard
// error. A change the store could not take is kept and written to it at the
// next access that finds it working, so a sign-in is never lost to one bad
// moment.
//
// Accesses answer through callbacks, in the order they were made: a read made
// after a write answers what was written, however slowly the store answers.
// Reads that wait behind nothing but another read share its answer. Used from
// the main loop only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/secret_store.hpp"

namespace orvik::shell {

class CredentialKeeper {
public:
    using Loaded = std::function<void(std::optional<std::string>)>;

    // `secrets` may be null: the credential then lives in memory for the run.
    CredentialKeeper(std::shared_ptr<SecretStore> secrets, std::string key);

    void load(Loaded done);
    // The empty text signs out (removes the credential). `done` runs once the
    // store took the change or it was kept in memory instead.
    void save(const std::string& value, std::function<void()> done = {});
    // A change is on its way to the credential store (or waits its turn).
    bool writing() const;

    // The queue and what it knows; shared with the calls in flight.
    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace orvik::shell
