// A subscribed connection to Sway's IPC, read from the GLib main loop without
// ever waiting: bytes are gathered as they come, and each whole event is
// handed on once its last byte has arrived.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/sway/sway_ipc.hpp"

namespace orvik::platform::sway {

// Sway's framing put back together from reads of any size.
class MessageAssembler {
public:
    void append(std::string_view bytes) { pending_.append(bytes); }
    // The next whole message; nullopt while one is still incomplete; an error
    // when the stream is broken (it stays broken).
    std::optional<Result<IpcMessage>> next();
    bool broken() const { return broken_; }

private:
    std::string pending_;
    bool broken_ = false;
};

class SwayEventStream {
public:
    using EventHandler = std::function<void(const IpcMessage&)>;
    // Subscribes to `events` (a JSON array of Sway's event names). Handlers
    // run on the main loop; `closed` at most once, when the stream ends.
    static Result<std::unique_ptr<SwayEventStream>> subscribe(const std::string& socket_path, std::string_view events,
                                                              EventHandler on_event,
                                                              std::function<void(const std::string&)> closed = {});
    ~SwayEventStream();
    SwayEventStream(const SwayEventStream&) = delete;
    SwayEventStream& operator=(const SwayEventStream&) = delete;

private:
    SwayEventStream(SwayIpc connection, EventHandler on_event, std::function<void(const std::string&)> closed);
    static gboolean readable(gint fd, GIOCondition condition, gpointer self);
    gboolean end(const std::string& why);

    SwayIpc connection_;
    EventHandler on_event_;
    std::function<void(const std::string&)> closed_;
    MessageAssembler assembler_;
    guint watch_ = 0;
};

}  // namespace orvik::platform::sway
