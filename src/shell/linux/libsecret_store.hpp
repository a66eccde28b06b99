// The credential store on Linux desktops: the Secret Service, through libsecret.
#pragma once

#include <libsecret/secret.h>

#include <memory>

#include "shell/secret_store.hpp"

namespace orvik::linux_shell {

// Asks the session bus's Secret Service at each use, with libsecret's
// asynchronous calls answered on the main loop; one that is not there
// yet (or fails) answers an error for that use only.
std::shared_ptr<shell::SecretStore> secret_service_store(const std::string& app_id);

// The schema the credential is stored under (attributes "application" and "key").
const SecretSchema* credential_schema();

}  // namespace orvik::linux_shell
