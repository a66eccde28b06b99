/*
 * Turns a subscribed Sway IPC connection into callbacks on the GLib main loop. subscribe connects,
 * sends the subscription and checks that it succeeded before it builds the stream, and the
 * constructor registers readable as a watch on the socket. Each call to readable appends the
 * received bytes to a MessageAssembler and passes every complete message to on_event_. end stops
 * the watch on close or read failure and calls closed_ once.
 */
#include "platform/sway/sway_event_stream.hpp"

#include <glib-unix.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "base/stderr_line.hpp"

namespace orvik::platform::sway {

std::optional<Result<IpcMessage>> MessageAssembler::next() {
    if (broken_) return Result<IpcMessage>(error("Sway IPC: the event stream is broken"));
    // Nothing is consumed until both the whole header and the whole payload are present, so
    // partial reads leave pending_ as it is.
    if (pending_.size() < kHeaderSize) return std::nullopt;
    auto header = decode_header(pending_);
    if (!header) {
        // After a bad header the next message boundary cannot be found, so the assembler stays
        // broken and every later call answers an error.
        broken_ = true;
        return Result<IpcMessage>(error("Sway IPC: a message without a valid header"));
    }
    if (pending_.size() < kHeaderSize + header->length) return std::nullopt;
    Json payload = Json::parse(pending_.begin() + kHeaderSize, pending_.begin() + kHeaderSize + header->length,
                               nullptr, false);
    // The bytes are erased even when the payload is not JSON. That message is lost, but the
    // framing stays in step, so the error can be skipped and the stream is not marked broken.
    pending_.erase(0, kHeaderSize + header->length);
    if (payload.is_discarded()) return Result<IpcMessage>(error("Sway IPC: a payload that is not JSON"));
    return Result<IpcMessage>(IpcMessage{header->type, std::move(payload)});
}

Result<std::unique_ptr<SwayEventStream>> SwayEventStream::subscribe(const std::string& socket_path,
                                                                    std::string_view events, EventHandler on_event,
                                                                    std::function<void(const std::string&)> closed) {
    auto connection = SwayIpc::connect(socket_path);
    if (!connection) return connection.take_error();
    auto subscribed = connection->request(IpcType::Subscribe, events);
    if (!subscribed) return subscribed.take_error();
    // A reply without a "success" field counts as a refusal.
    if (!subscribed->is_object() || !subscribed->value("success", false))
        return error("Sway refused the subscription to " + std::string(events));
    return std::unique_ptr<SwayEventStream>(
        new SwayEventStream(std::move(*connection), std::move(on_event), std::move(closed)));
}

SwayEventStream::SwayEventStream(SwayIpc connection, EventHandler on_event,
                                 std::function<void(const std::string&)> closed)
    : connection_(std::move(connection)), on_event_(std::move(on_event)), closed_(std::move(closed)) {
    // `this` is given to GLib as the callback data, so the destructor must remove the source
    // before the object goes away; it does so while watch_ is nonzero.
    watch_ = g_unix_fd_add(connection_.fd(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                           &SwayEventStream::readable, this);
}

SwayEventStream::~SwayEventStream() {
    if (watch_) g_source_remove(watch_);
}

gboolean SwayEventStream::end(const std::string& why) {
    // Returning G_SOURCE_REMOVE removes the source; watch_ is zeroed so the destructor does not
    // remove it a second time.
    watch_ = 0;
    // Moving closed_ out leaves it empty, so a second call to end would not invoke it again.
    if (auto closed = std::move(closed_)) closed(why);
    return G_SOURCE_REMOVE;
}

gboolean SwayEventStream::readable(gint fd, GIOCondition, gpointer p) {
    auto* self = static_cast<SwayEventStream*>(p);
    char chunk[16384];
    // MSG_DONTWAIT keeps the main loop from blocking; EAGAIN only means the socket had nothing to
    // read after all.
    ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
    if (got < 0) return self->end(std::string("Sway IPC read failed: ") + std::strerror(errno));
    if (got == 0) return self->end("Sway closed the IPC connection");
    self->assembler_.append(std::string_view(chunk, static_cast<std::size_t>(got)));
    // Runs until next() answers nullopt for an incomplete message. An error from a broken stream
    // ends it; other errors are logged and skipped.
    while (auto m = self->assembler_.next()) {
        if (!*m) {
            if (self->assembler_.broken()) return self->end(m->error());
            stderr_line("A Sway event was skipped: ", m->error());
            continue;
        }
        // Exceptions are caught so that one failing handler cannot escape into GLib and stop the
        // events after it.
        try {
            self->on_event_(**m);
        } catch (const std::exception& e) {
            stderr_line("A Sway event handler failed: ", e.what());
        }
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace orvik::platform::sway
