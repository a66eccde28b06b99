#pragma once

#include "base/json.hpp"

namespace orvik::linux_shell {
// {platform, arch, locale, version}; locale is null when the system gives none.
Json os_info();
}  // namespace orvik::linux_shell
