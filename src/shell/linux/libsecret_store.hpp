// The credential store on Linux desktops: the Secret Service, through libsecret.
#pragma once

#include <memory>

#include "shell/secret_store.hpp"

namespace orvik::linux_shell {

// Null, with the reason, when no Secret Service answers on the session bus.
struct SecretStoreProbe {
    std::shared_ptr<shell::SecretStore> store;
    std::string unavailable_reason;
};

SecretStoreProbe open_secret_service(const std::string& app_id);

}  // namespace orvik::linux_shell
