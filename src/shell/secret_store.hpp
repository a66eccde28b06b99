// The operating system's credential store, holding one secret per key.
// Every call answers through its callback, on the thread that asked (the main
// loop), and never waits there: a locked keyring's prompt or a hung service
// must not freeze the windows. An implementation may answer before the call
// returns.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvik::shell {

class SecretStore {
public:
    using Loaded = std::function<void(Result<std::optional<std::string>>)>;
    using Done = std::function<void(Status)>;

    virtual ~SecretStore() = default;
    virtual void load(std::string_view key, Loaded done) = 0;
    virtual void save(std::string_view key, std::string_view secret, Done done) = 0;
    virtual void clear(std::string_view key, Done done) = 0;
};

}  // namespace orvik::shell
