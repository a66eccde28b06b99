#include "shell/linux/libsecret_store.hpp"

#include <libsecret/secret.h>

#include <fmt/format.h>

#include "base/gobject_ref.hpp"

namespace orvik::linux_shell {
namespace {

// After a failure libsecret would keep its connection to the service that
// failed (a keyring replaced after login, a session gone stale); dropping it
// makes the next access start afresh.
std::string take_message(const GErrorPtr& e) {
    std::string m = e ? e->message : "unknown error";
    secret_service_disconnect();
    return m;
}

// The callback travels through libsecret as its user data; it is taken back
// exactly once, when the answer arrives on the main loop.
template <typename Callback>
gpointer hand_over(Callback done) {
    return new Callback(std::move(done));
}

template <typename Callback>
Callback take_back(gpointer data) {
    std::unique_ptr<Callback> owned(static_cast<Callback*>(data));
    return std::move(*owned);
}

class LibsecretStore final : public shell::SecretStore {
public:
    explicit LibsecretStore(std::string app_id) : app_id_(std::move(app_id)) {}

    void load(std::string_view key, Loaded done) override {
        secret_password_lookup(credential_schema(), nullptr, &LibsecretStore::looked_up, hand_over(std::move(done)), "application",
                               app_id_.c_str(), "key", std::string(key).c_str(), nullptr);
    }

    void save(std::string_view key, std::string_view value, Done done) override {
        const std::string label = fmt::format("Orvik AI sign-in ({})", key);
        const std::string v(value);
        secret_password_store(credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), v.c_str(), nullptr,
                              &LibsecretStore::stored, hand_over(std::move(done)), "application", app_id_.c_str(),
                              "key", std::string(key).c_str(), nullptr);
    }

    void clear(std::string_view key, Done done) override {
        secret_password_clear(credential_schema(), nullptr, &LibsecretStore::cleared, hand_over(std::move(done)), "application",
                              app_id_.c_str(), "key", std::string(key).c_str(), nullptr);
    }

private:
    static void looked_up(GObject*, GAsyncResult* result, gpointer data) {
        Loaded done = take_back<Loaded>(data);
        GErrorPtr err;
        Handle<gchar, secret_password_free> secret(secret_password_lookup_finish(result, err.out()));
        if (err) return done(Error{"Secret Service lookup failed: " + take_message(err)});
        if (!secret) return done(std::optional<std::string>{});
        std::string out = secret.get();
        secret = {};  // wiped now, not after whatever the answer sets off
        done(std::optional<std::string>{std::move(out)});
    }

    static void stored(GObject*, GAsyncResult* result, gpointer data) {
        Done done = take_back<Done>(data);
        GErrorPtr err;
        if (!secret_password_store_finish(result, err.out()))
            return done(Error{"Secret Service store failed: " + take_message(err)});
        done({});
    }

    static void cleared(GObject*, GAsyncResult* result, gpointer data) {
        Done done = take_back<Done>(data);
        GErrorPtr err;
        // False with no error: there was nothing to remove.
        secret_password_clear_finish(result, err.out());
        if (err) return done(Error{"Secret Service clear failed: " + take_message(err)});
        done({});
    }

    std::string app_id_;
};

}  // namespace

const SecretSchema* credential_schema() {
    static const SecretSchema s = {
        "ai.orvik.desktop.Credential",
        SECRET_SCHEMA_NONE,
        {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

std::shared_ptr<shell::SecretStore> secret_service_store(const std::string& app_id) {
    return std::make_shared<LibsecretStore>(app_id);
}

}  // namespace orvik::linux_shell
