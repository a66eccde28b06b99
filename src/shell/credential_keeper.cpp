#include "shell/credential_keeper.hpp"

#include <deque>
#include <vector>

#include "base/stderr_line.hpp"

namespace orvik::shell {

// Shared with the callbacks of calls in flight, which may outlive the keeper.
struct CredentialKeeper::State {
    struct Access {
        bool write = false;
        std::optional<std::string> value;  // what a write stores
        std::vector<Loaded> readers;
        std::function<void()> written;
    };

    std::shared_ptr<SecretStore> secrets;
    std::string key;
    // The credential as this run last knew it.
    std::optional<std::string> memory;
    // A change the credential store has not taken yet.
    bool unsaved = false;
    // The front access is the one in flight while `running`.
    std::deque<Access> queue;
    bool running = false;
    bool pumping = false;
};

namespace {

using State = CredentialKeeper::State;

void fall_back(const std::string& reason) {
    stderr_line("The sign-in credential is kept in memory for now (the credential store is asked again at its next use): ",
                reason);
}

void start(const std::shared_ptr<State>& s);

// Starts queued accesses one at a time. A store that answers before its call
// returns finishes the access inside `start`; the loop then takes the next
// one instead of recursing.
void pump(const std::shared_ptr<State>& s) {
    if (s->pumping) return;
    s->pumping = true;
    while (!s->running && !s->queue.empty()) {
        s->running = true;
        start(s);
    }
    s->pumping = false;
}

void finish(const std::shared_ptr<State>& s) {
    State::Access done = std::move(s->queue.front());
    s->queue.pop_front();
    s->running = false;
    for (auto& reader : done.readers) reader(s->memory);
    if (done.written) done.written();
    pump(s);
}

void write_to_store(const std::shared_ptr<State>& s, const std::optional<std::string>& value,
                    SecretStore::Done done) {
    if (value) s->secrets->save(s->key, *value, std::move(done));
    else s->secrets->clear(s->key, std::move(done));
}

void start(const std::shared_ptr<State>& s) {
    State::Access& access = s->queue.front();
    if (access.write) s->memory = access.value;
    if (!s->secrets) return finish(s);
    if (access.write || s->unsaved) {
        // A read while the store holds an older credential than this run
        // writes ours first, and answers it.
        write_to_store(s, s->memory, [s](Status st) {
            s->unsaved = !st;
            if (!st) fall_back(st.error());
            finish(s);
        });
        return;
    }
    s->secrets->load(s->key, [s](Result<std::optional<std::string>> stored) {
        if (stored) s->memory = std::move(*stored);
        else fall_back(stored.error());
        finish(s);
    });
}

}  // namespace

CredentialKeeper::CredentialKeeper(std::shared_ptr<SecretStore> secrets, std::string key)
    : state_(std::make_shared<State>()) {
    state_->secrets = std::move(secrets);
    state_->key = std::move(key);
    if (!state_->secrets)
        stderr_line("The sign-in credential is kept in memory for this run only: ", "no credential store is available");
}

void CredentialKeeper::load(Loaded done) {
    auto& q = state_->queue;
    if (!q.empty() && !q.back().write) {
        q.back().readers.push_back(std::move(done));
        return;
    }
    State::Access read;
    read.readers.push_back(std::move(done));
    q.push_back(std::move(read));
    pump(state_);
}

bool CredentialKeeper::writing() const {
    for (const auto& access : state_->queue)
        if (access.write || (state_->unsaved && state_->secrets)) return true;
    return false;
}

void CredentialKeeper::save(const std::string& value, std::function<void()> done) {
    State::Access write;
    write.write = true;
    if (!value.empty()) write.value = value;
    write.written = std::move(done);
    state_->queue.push_back(std::move(write));
    pump(state_);
}

}  // namespace orvik::shell
