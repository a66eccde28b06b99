/*
 * Keeps sign-in sessions in one SQLite table keyed by a digest of the credential, so the
 * credential itself is never stored. open creates the connection and the table. create makes
 * random cookies and stores them through put, and find looks a credential up. put and find hold
 * the store's mutex and first delete expired rows, so no session past its lifetime is read or
 * kept.
 */
#include "session_store.hpp"

#include <sqlite3.h>

#include <chrono>

#include "tokens.hpp"

namespace orvik::devservice {
namespace {

// Finalizes on every return path; finalizing a null statement does nothing, so a failed prepare
// needs no special case.
struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

Error db_error(sqlite3* db, std::string_view what) {
    return error(std::string(what) + ": " + sqlite3_errmsg(db));
}

long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

Result<std::unique_ptr<SessionStore>> SessionStore::open(const std::optional<std::string>& file,
                                                         std::chrono::milliseconds lifetime) {
    sqlite3* db = nullptr;
    std::string name = file.value_or(":memory:");
    int rc = sqlite3_open_v2(name.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails, so it is closed here; closing a
        // null handle does nothing.
        Error e = error("Cannot open the session store " + name + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
        sqlite3_close(db);
        return e;
    }
    // The store owns the handle from here, so the early return below closes it through the
    // destructor.
    std::unique_ptr<SessionStore> store(new SessionStore(db, lifetime));
    const char* schema =
        "CREATE TABLE IF NOT EXISTS sessions ("
        " digest TEXT PRIMARY KEY,"
        " account TEXT NOT NULL,"
        " created_at INTEGER NOT NULL)";
    if (sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return db_error(db, "Cannot prepare the session store " + name);
    return store;
}

SessionStore::~SessionStore() { sqlite3_close(db_); }

Result<Cookies> SessionStore::create(const Json& account) {
    Cookies c{random_token(32), random_token(32)};
    if (Status st = put(c.credential(), account); !st) return st.take_error();
    return c;
}

// Takes no lock itself and relies on callers holding mutex_. With a 24-hour lifetime the cutoff is
// now minus 86,400,000 ms, and rows created before it are deleted. A failed prepare or step is
// ignored.
void SessionStore::forget_expired() {
    Statement st;
    if (sqlite3_prepare_v2(db_, "DELETE FROM sessions WHERE created_at < ?", -1, &st.s, nullptr) != SQLITE_OK) return;
    sqlite3_bind_int64(st.s, 1, now_ms() - static_cast<long long>(lifetime_.count()));
    sqlite3_step(st.s);
}

Status SessionStore::put(std::string_view credential, const Json& account) {
    std::lock_guard lock(mutex_);
    forget_expired();
    Statement st;
    // OR REPLACE makes a repeated credential overwrite its account and restart its lifetime.
    if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO sessions (digest, account, created_at) VALUES (?, ?, ?)", -1,
                           &st.s, nullptr) != SQLITE_OK)
        return db_error(db_, "Cannot store the session");
    std::string digest = credential_digest(credential);
    // The replace handler substitutes invalid UTF-8 in the account's strings instead of throwing.
    std::string text = account.dump(-1, ' ', false, Json::error_handler_t::replace);
    sqlite3_bind_text(st.s, 1, digest.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st.s, 2, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st.s, 3, now_ms());
    if (sqlite3_step(st.s) != SQLITE_DONE) return db_error(db_, "Cannot store the session");
    return {};
}

std::optional<Json> SessionStore::find(std::string_view credential) {
    if (credential.empty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    forget_expired();
    Statement st;
    if (sqlite3_prepare_v2(db_, "SELECT account FROM sessions WHERE digest = ?", -1, &st.s, nullptr) != SQLITE_OK)
        return std::nullopt;
    std::string digest = credential_digest(credential);
    sqlite3_bind_text(st.s, 1, digest.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st.s) != SQLITE_ROW) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
    // Parsing without exceptions yields a discarded value for unreadable text, which is reported
    // as not found.
    Json account = Json::parse(text ? text : "", nullptr, false);
    if (account.is_discarded()) return std::nullopt;
    return account;
}

}  // namespace orvik::devservice
