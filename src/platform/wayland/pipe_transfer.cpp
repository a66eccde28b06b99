#include "platform/wayland/pipe_transfer.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace orvik::platform::wayland {
namespace {

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// One transfer: the fd watch and the time limit, each removing the other.
struct Transfer {
    UniqueFd fd;
    guint watch = 0;
    guint timer = 0;
    virtual ~Transfer() {
        if (watch) g_source_remove(watch);
        if (timer) g_source_remove(timer);
    }
    // Runs once, from whichever source ends the transfer; that source is
    // removed by its own return value.
    virtual void end(bool complete) = 0;
};

struct Reader final : Transfer {
    std::string bytes;
    std::function<void(std::optional<std::string>)> done;
    void end(bool complete) override {
        auto d = std::move(done);
        std::optional<std::string> out;
        if (complete) out = std::move(bytes);
        delete this;
        d(std::move(out));
    }
};

struct Writer final : Transfer {
    std::shared_ptr<const std::string> bytes;
    std::size_t sent = 0;
    void end(bool) override { delete this; }
};

void arm(Transfer* t, GIOCondition condition, GUnixFDSourceFunc on_ready, std::chrono::milliseconds limit) {
    t->watch = g_unix_fd_add(t->fd.get(), condition, on_ready, t);
    t->timer = g_timeout_add(static_cast<guint>(limit.count()), [](gpointer p) -> gboolean {
        auto* t = static_cast<Transfer*>(p);
        t->timer = 0;
        t->end(false);
        return G_SOURCE_REMOVE;
    }, t);
}

}  // namespace

void read_to_end(UniqueFd fd, std::chrono::milliseconds limit, std::function<void(std::optional<std::string>)> done) {
    auto* r = new Reader;
    r->fd = std::move(fd);
    r->done = std::move(done);
    set_nonblocking(r->fd.get());
    arm(r, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), [](gint fd, GIOCondition, gpointer p) -> gboolean {
        auto* r = static_cast<Reader*>(p);
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                r->bytes.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
            r->watch = 0;
            r->end(n == 0);
            return G_SOURCE_REMOVE;
        }
    }, limit);
}

void write_all(UniqueFd fd, std::shared_ptr<const std::string> bytes, std::chrono::milliseconds limit) {
    // A reader that closes early must not end the program with SIGPIPE.
    static std::once_flag ignore_sigpipe;
    std::call_once(ignore_sigpipe, [] { signal(SIGPIPE, SIG_IGN); });
    auto* w = new Writer;
    w->fd = std::move(fd);
    w->bytes = std::move(bytes);
    set_nonblocking(w->fd.get());
    arm(w, static_cast<GIOCondition>(G_IO_OUT | G_IO_HUP | G_IO_ERR), [](gint fd, GIOCondition, gpointer p) -> gboolean {
        auto* w = static_cast<Writer*>(p);
        while (w->sent < w->bytes->size()) {
            const ssize_t n = ::write(fd, w->bytes->data() + w->sent, w->bytes->size() - w->sent);
            if (n > 0) {
                w->sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
            break;
        }
        w->watch = 0;
        w->end(true);
        return G_SOURCE_REMOVE;
    }, limit);
}

}  // namespace orvik::platform::wayland
