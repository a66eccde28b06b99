#include "platform/sway/sway_focus_watch.hpp"

#include <glib-unix.h>

#include <exception>

#include "base/stderr_line.hpp"

namespace orvik::platform::sway {
namespace {

constexpr std::uint32_t kWindowEvent = kEventFlag | 3u;

}  // namespace

Result<std::unique_ptr<SwayFocusWatch>> SwayFocusWatch::start(const std::string& socket_path,
                                                              std::function<void()> focused) {
    auto events = SwayIpc::connect(socket_path);
    if (!events) return events.take_error();
    auto subscribed = events->request(IpcType::Subscribe, R"(["window"])");
    if (!subscribed) return subscribed.take_error();
    if (!subscribed->is_object() || !subscribed->value("success", false))
        return error("Sway refused the subscription to window events");
    return std::unique_ptr<SwayFocusWatch>(new SwayFocusWatch(std::move(*events), std::move(focused)));
}

SwayFocusWatch::SwayFocusWatch(SwayIpc events, std::function<void()> focused)
    : events_(std::move(events)), focused_(std::move(focused)) {
    watch_ = g_unix_fd_add(events_.fd(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                           &SwayFocusWatch::readable, this);
}

SwayFocusWatch::~SwayFocusWatch() {
    if (watch_) g_source_remove(watch_);
}

gboolean SwayFocusWatch::readable(gint, GIOCondition condition, gpointer p) {
    auto* self = static_cast<SwayFocusWatch*>(p);
    if (condition & (G_IO_HUP | G_IO_ERR)) {
        self->watch_ = 0;
        return G_SOURCE_REMOVE;
    }
    auto m = self->events_.read_message(100);
    if (!m) return G_SOURCE_CONTINUE;
    if (m->type != kWindowEvent || !m->payload.is_object() || m->payload.value("change", std::string()) != "focus")
        return G_SOURCE_CONTINUE;
    try {
        self->focused_();
    } catch (const std::exception& e) {
        stderr_line("The focus handler failed: ", e.what());
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace orvik::platform::sway
