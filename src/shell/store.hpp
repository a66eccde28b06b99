// The settings store: one JSON object per file, shared by the native layer and
// every page. Reads are served from memory; writes are saved on their own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"

namespace orvik::shell {

class Store {
public:
    virtual ~Store() = default;
    virtual Result<std::optional<Json>> get(std::string_view key) = 0;
    virtual Status set(std::string_view key, Json value) = 0;
    using Got = std::function<void(Result<std::optional<Json>>)>;
    using Done = std::function<void(Status)>;
    // For any key, including those kept outside the file (the sign-in
    // credential), whose accesses answer later; these never wait.
    virtual void get_async(std::string_view key, Got done) { done(get(key)); }
    virtual void set_async(std::string_view key, Json value, Done done) { done(set(key, std::move(value))); }
    // Writes pending changes now.
    virtual Status save() = 0;
};

}  // namespace orvik::shell
