// The credential store on Linux desktops: the Secret Service, through libsecret.
#pragma once

#include <memory>

#include "shell/secret_store.hpp"

namespace orvik::linux_shell {

// Asks the session bus's Secret Service at each use; one that is not there
// yet (or fails) answers an error for that use only.
std::shared_ptr<shell::SecretStore> secret_service_store(const std::string& app_id);

}  // namespace orvik::linux_shell
