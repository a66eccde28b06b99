/*
 * A blocking Sway IPC client. connect opens a Unix stream socket; request writes one framed
 * message and then reads messages until one carries the request's type; read_message reads a
 * fixed-size header and then exactly the payload length that header declares. Every wait goes
 * through poll with a timeout, and every failure comes back as an error carrying the errno text.
 */
#include "platform/sway/sway_ipc.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orvik::platform::sway {
namespace {
// A request Sway answers at once; a silent compositor must not hang the start.
constexpr int kReplyTimeoutMs = 2000;

Status write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end
        // the process.
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 also fails, so a send that makes no progress cannot loop forever.
        if (n <= 0) return error(std::string("Sway IPC write failed: ") + std::strerror(errno));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}
}  // namespace

Result<SwayIpc> SwayIpc::connect(const std::string& socket_path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path needs room for the terminating NUL, so a path of exactly sizeof sun_path bytes is
    // refused.
    if (socket_path.empty() || socket_path.size() >= sizeof addr.sun_path)
        return error("Sway IPC: invalid socket path `" + socket_path + "`");
    std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.size() + 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return error(std::string("Sway IPC: socket failed: ") + std::strerror(errno));
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return error("Sway IPC: cannot connect to " + socket_path + ": " + std::strerror(errno));
    return SwayIpc(std::move(fd));
}

Result<SwayIpc> SwayIpc::connect_from_environment() {
    const char* path = std::getenv("SWAYSOCK");
    if (!path || !*path) return error("SWAYSOCK is not set: this is not a Sway session");
    return connect(path);
}

Result<std::string> SwayIpc::read_exactly(std::size_t n, int timeout_ms) {
    std::string out(n, '\0');
    std::size_t have = 0;
    while (have < n) {
        pollfd p{fd_.get(), POLLIN, 0};
        // The timeout applies to each wait for more bytes, not to the read as a whole.
        int r = ::poll(&p, 1, timeout_ms);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) return error("Sway IPC: no answer in time");
        if (r < 0) return error(std::string("Sway IPC: poll failed: ") + std::strerror(errno));
        ssize_t got = ::recv(fd_.get(), out.data() + have, n - have, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) return error("Sway IPC: the compositor closed the connection");
        if (got < 0) return error(std::string("Sway IPC read failed: ") + std::strerror(errno));
        have += static_cast<std::size_t>(got);
    }
    return out;
}

Result<IpcMessage> SwayIpc::read_message(int timeout_ms) {
    auto head = read_exactly(kHeaderSize, timeout_ms);
    if (!head) return head.take_error();
    auto header = decode_header(*head);
    if (!header) return error("Sway IPC: a message without a valid header");
    // The body uses the fixed reply timeout even when the header wait had no limit, since once a
    // header has arrived its body is due.
    auto body = read_exactly(header->length, kReplyTimeoutMs);
    if (!body) return body.take_error();
    Json payload = Json::parse(*body, nullptr, false);
    if (payload.is_discarded()) return error("Sway IPC: a payload that is not JSON");
    return IpcMessage{header->type, std::move(payload)};
}

Result<Json> SwayIpc::request(IpcType type, std::string_view payload) {
    const auto code = static_cast<std::uint32_t>(type);
    if (Status s = write_all(fd_.get(), encode_message(code, payload)); !s) return s.take_error();
    // Events may come first on a subscribed connection; the answer carries our type.
    for (;;) {
        auto m = read_message(kReplyTimeoutMs);
        if (!m) return m.take_error();
        // Messages of any other type, such as events, are read and dropped.
        if (m->type == code) return std::move(m->payload);
    }
}

Status command_outcome(const Json& reply) {
    // An empty array passes as success.
    if (!reply.is_array()) return error("Sway IPC: an unexpected answer to a command");
    for (const Json& r : reply) {
        // An entry counts as a success only if it is an object whose success field is true; the
        // first other entry ends the check with its error text, or "no reason given".
        if (r.is_object() && r.value("success", false)) continue;
        std::string why = r.is_object() && r.contains("error") && r["error"].is_string() ? r["error"].get<std::string>()
                                                                                             : "no reason given";
        return error("Sway refused the command: " + why);
    }
    return {};
}

}  // namespace orvik::platform::sway
