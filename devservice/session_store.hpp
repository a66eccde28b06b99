// Signed-in sessions: credential digest → account record, in SQLite (in memory
// unless a file is given, so sessions can outlive a restart of the service).
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"

struct sqlite3;

namespace orvik::devservice {

struct Cookies {
    std::string auth;
    std::string refresh;
    // The credential the app sends back in AuthCookies.
    std::string credential() const { return auth + "; " + refresh; }
};

class SessionStore {
public:
    // Sessions older than `lifetime` are refused and removed.
    static Result<std::unique_ptr<SessionStore>> open(const std::optional<std::string>& file,
                                                      std::chrono::milliseconds lifetime);
    ~SessionStore();
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

    // New random cookies signed in as `account`.
    Result<Cookies> create(const Json& account);
    // Signs a given credential in (tests seed credentials this way).
    Status put(std::string_view credential, const Json& account);
    std::optional<Json> find(std::string_view credential);

private:
    SessionStore(sqlite3* db, std::chrono::milliseconds lifetime) : db_(db), lifetime_(lifetime) {}
    void forget_expired();
    sqlite3* db_;
    std::chrono::milliseconds lifetime_;
    std::mutex mutex_;
};

}  // namespace orvik::devservice
