// The settings store behind one JSON file. Served from memory; saved 100 ms
// after the last change, atomically, with `<file>.bak` as the last good copy.
// The sign-in credential never reaches the file: it lives in the credential
// store (see CredentialKeeper for what happens when that store fails).
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shell/credential_keeper.hpp"
#include "shell/scheduler.hpp"
#include "shell/secret_store.hpp"
#include "shell/store.hpp"

namespace orvik::shell {

inline constexpr std::string_view kCredentialKey = "AuthCookies";

class JsonFileStore final : public Store {
public:
    static constexpr std::chrono::milliseconds kSaveDelay{100};

    // `secrets` may be null: the credential is then kept in memory only.
    JsonFileStore(std::filesystem::path file, Scheduler& scheduler, std::shared_ptr<SecretStore> secrets);
    ~JsonFileStore() override;

    Result<std::optional<Json>> get(std::string_view key) override;
    Status set(std::string_view key, Json value) override;
    Status save() override;

    // Writes pending changes now (at quit).
    void flush();
    const std::filesystem::path& file() const { return file_; }

private:
    void load();
    void move_credential_out_of_file();
    void schedule_save();
    Status write_locked();

    std::filesystem::path file_;
    Scheduler& scheduler_;
    std::mutex lock_;
    Json data_ = Json::object();
    bool dirty_ = false;
    std::optional<Scheduler::Token> pending_;
    CredentialKeeper credential_;
};

}  // namespace orvik::shell
