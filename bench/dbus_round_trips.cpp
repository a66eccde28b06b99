// Interposes libdbus's two send-with-reply entry points: the executable's
// definitions come before libdbus's for every library loaded with it, so
// libatspi's calls land here first. Needs ENABLE_EXPORTS on the executable.
#include "dbus_round_trips.hpp"

#include <dbus/dbus.h>
#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace orvik::bench {
namespace {

std::atomic<std::uint64_t> g_round_trips{0};
std::mutex g_log_lock;
std::map<std::string, int> g_log;
// libdbus's blocking send goes through the asynchronous one: count it once.
thread_local int t_depth = 0;

void record(DBusMessage* m) {
    if (t_depth > 0 || !m || dbus_message_get_no_reply(m)) return;
    g_round_trips.fetch_add(1, std::memory_order_relaxed);
    const char* dest = dbus_message_get_destination(m);
    const char* member = dbus_message_get_member(m);
    std::lock_guard g(g_log_lock);
    ++g_log[std::string(dest ? dest : "?") + " " + (member ? member : "?")];
}

template <class F>
F real(const char* name) {
    static_assert(sizeof(F) == sizeof(void*));
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct Depth {
    Depth() { ++t_depth; }
    ~Depth() { --t_depth; }
};

}  // namespace

std::uint64_t dbus_round_trips() { return g_round_trips.load(std::memory_order_relaxed); }

std::map<std::string, int> take_dbus_call_log() {
    std::lock_guard g(g_log_lock);
    return std::exchange(g_log, {});
}

}  // namespace orvik::bench

extern "C" {

dbus_bool_t dbus_connection_send_with_reply(DBusConnection* c, DBusMessage* m, DBusPendingCall** pending, int timeout) {
    using Fn = dbus_bool_t (*)(DBusConnection*, DBusMessage*, DBusPendingCall**, int);
    static const Fn next = orvik::bench::real<Fn>("dbus_connection_send_with_reply");
    orvik::bench::record(m);
    orvik::bench::Depth d;
    return next(c, m, pending, timeout);
}

DBusMessage* dbus_connection_send_with_reply_and_block(DBusConnection* c, DBusMessage* m, int timeout, DBusError* e) {
    using Fn = DBusMessage* (*)(DBusConnection*, DBusMessage*, int, DBusError*);
    static const Fn next = orvik::bench::real<Fn>("dbus_connection_send_with_reply_and_block");
    orvik::bench::record(m);
    orvik::bench::Depth d;
    return next(c, m, timeout, e);
}

}  // extern "C"
