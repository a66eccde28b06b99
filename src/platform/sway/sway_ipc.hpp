// One connection to Sway's IPC socket (SWAYSOCK): requests answered in turn,
// or, once subscribed, a stream of events read as they come.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "base/unique_fd.hpp"
#include "platform/sway/sway_ipc_wire.hpp"

namespace orvik::platform::sway {

struct IpcMessage {
    std::uint32_t type = 0;
    Json payload;
};

class SwayIpc {
public:
    static Result<SwayIpc> connect(const std::string& socket_path);
    // The socket named by SWAYSOCK; an error when it is unset.
    static Result<SwayIpc> connect_from_environment();

    Result<Json> request(IpcType type, std::string_view payload = {});
    // The next message; waits at most `timeout_ms` (-1: no limit).
    Result<IpcMessage> read_message(int timeout_ms);
    int fd() const { return fd_.get(); }

private:
    explicit SwayIpc(UniqueFd fd) : fd_(std::move(fd)) {}
    Result<std::string> read_exactly(std::size_t n, int timeout_ms);
    UniqueFd fd_;
};

// Sway's answer to a run_command: every command succeeded, else the first error.
Status command_outcome(const Json& reply);

}  // namespace orvik::platform::sway
