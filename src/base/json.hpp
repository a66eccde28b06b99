#pragma once

#include <nlohmann/json.hpp>

namespace orvik {
// Ordered, so payloads keep the member order they are built in.
using Json = nlohmann::ordered_json;
}  // namespace orvik
