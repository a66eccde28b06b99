// The operating system's credential store, holding one secret per key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvik::shell {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual Result<std::optional<std::string>> load(std::string_view key) = 0;
    virtual Status save(std::string_view key, std::string_view secret) = 0;
    virtual Status clear(std::string_view key) = 0;
};

}  // namespace orvik::shell
