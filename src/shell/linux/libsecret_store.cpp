#include "shell/linux/libsecret_store.hpp"

#include <libsecret/secret.h>

#include <fmt/format.h>

namespace orvik::linux_shell {
namespace {

const SecretSchema* schema() {
    static const SecretSchema s = {
        "ai.orvik.desktop.Credential",
        SECRET_SCHEMA_NONE,
        {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// After a failure libsecret would keep its connection to the service that
// failed (a keyring replaced after login, a session gone stale); dropping it
// makes the next access start afresh.
std::string take_message(GError* e) {
    std::string m = e ? e->message : "unknown error";
    if (e) g_error_free(e);
    secret_service_disconnect();
    return m;
}

class LibsecretStore final : public shell::SecretStore {
public:
    explicit LibsecretStore(std::string app_id) : app_id_(std::move(app_id)) {}

    Result<std::optional<std::string>> load(std::string_view key) override {
        GError* err = nullptr;
        gchar* secret = secret_password_lookup_sync(schema(), nullptr, &err, "application", app_id_.c_str(), "key",
                                                    std::string(key).c_str(), nullptr);
        if (err) return Error{"Secret Service lookup failed: " + take_message(err)};
        if (!secret) return std::optional<std::string>{};
        std::string out = secret;
        secret_password_free(secret);
        return std::optional<std::string>{std::move(out)};
    }

    Status save(std::string_view key, std::string_view value) override {
        GError* err = nullptr;
        const std::string label = fmt::format("Orvik AI sign-in ({})", key);
        const std::string v(value);
        if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), v.c_str(), nullptr, &err,
                                        "application", app_id_.c_str(), "key", std::string(key).c_str(), nullptr))
            return Error{"Secret Service store failed: " + take_message(err)};
        return {};
    }

    Status clear(std::string_view key) override {
        GError* err = nullptr;
        secret_password_clear_sync(schema(), nullptr, &err, "application", app_id_.c_str(), "key",
                                   std::string(key).c_str(), nullptr);
        if (err) return Error{"Secret Service clear failed: " + take_message(err)};
        return {};
    }

private:
    std::string app_id_;
};

}  // namespace

std::shared_ptr<shell::SecretStore> secret_service_store(const std::string& app_id) {
    return std::make_shared<LibsecretStore>(app_id);
}

}  // namespace orvik::linux_shell
