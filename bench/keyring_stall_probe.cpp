// Longest stall of a GLib main loop while it reads the sign-in credential
// from the session's Secret Service, found by a high-priority timer that
// records how late it runs. `sync` makes the read the blocking libsecret
// lookup the program used to make on its main loop; `async` makes it through
// the program's own CredentialKeeper. Prints one JSON line.
#include <libsecret/secret.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/credential_keeper.hpp"
#include "shell/linux/libsecret_store.hpp"

namespace {

constexpr gint64 kTickUs = 2000;
const char* kAppId = "ai.orvik.desktop.bench";

struct Probe {
    GMainLoop* loop = nullptr;
    gint64 last_tick = 0;
    gint64 longest_stall = 0;
    gint64 read_started = 0;
    gint64 read_took = 0;
    bool reading = false;
};

gboolean tick(gpointer data) {
    auto* p = static_cast<Probe*>(data);
    const gint64 now = g_get_monotonic_time();
    if (p->reading) p->longest_stall = std::max(p->longest_stall, now - p->last_tick - kTickUs);
    p->last_tick = now;
    return G_SOURCE_CONTINUE;
}

void read_done(Probe* p) {
    p->read_took = g_get_monotonic_time() - p->read_started;
    // Keep ticking a little so a stall at the very end is seen too.
    g_timeout_add(100, [](gpointer d) {
        auto* probe = static_cast<Probe*>(d);
        probe->reading = false;
        g_main_loop_quit(probe->loop);
        return G_SOURCE_REMOVE;
    }, p);
}

}  // namespace

int main(int argc, char** argv) {
    const bool sync = argc > 1 && std::strcmp(argv[1], "sync") == 0;
    Probe p;
    p.loop = g_main_loop_new(nullptr, FALSE);
    orvik::shell::CredentialKeeper keeper(orvik::linux_shell::secret_service_store(kAppId), "AuthCookies");

    p.last_tick = g_get_monotonic_time();
    g_timeout_add_full(G_PRIORITY_HIGH, kTickUs / 1000, tick, &p, nullptr);
    struct Start {
        Probe* p;
        orvik::shell::CredentialKeeper* keeper;
        bool sync;
    } start{&p, &keeper, sync};
    g_timeout_add(200, [](gpointer d) {
        auto* s = static_cast<Start*>(d);
        s->p->reading = true;
        s->p->read_started = g_get_monotonic_time();
        if (s->sync) {
            GError* err = nullptr;
            gchar* secret = secret_password_lookup_sync(orvik::linux_shell::credential_schema(), nullptr, &err, "application", kAppId, "key",
                                                        "AuthCookies", nullptr);
            if (err) g_error_free(err);
            secret_password_free(secret);
            read_done(s->p);
        } else {
            s->keeper->load([p = s->p](std::optional<std::string>) { read_done(p); });
        }
        return G_SOURCE_REMOVE;
    }, &start);
    g_main_loop_run(p.loop);
    std::printf("{\"mode\": \"%s\", \"read_ms\": %.1f, \"longest_stall_ms\": %.1f}\n", sync ? "sync" : "async",
                p.read_took / 1000.0, p.longest_stall / 1000.0);
    g_main_loop_unref(p.loop);
    return 0;
}
