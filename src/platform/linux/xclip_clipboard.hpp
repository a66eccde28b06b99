// The clipboard through xclip, run directly. xclip -i takes the selection in
// a child it forks after the parent has exited, so a write is only done once
// the selection has a new owner; the wait for it is bounded.
#pragma once

#include <chrono>
#include <memory>

#include "platform/command_clipboard.hpp"
#include "platform/linux/x11_connection.hpp"

namespace orvik::platform::linux_x11 {

class XclipClipboard final : public Clipboard {
public:
    XclipClipboard(ProcessRunner& runner, std::shared_ptr<X11Connection> connection,
                   std::chrono::milliseconds owner_wait = std::chrono::milliseconds(500));
    Result<std::string> read() override;
    Status write(std::string_view bytes) override;

private:
    CommandClipboard xclip_;
    std::shared_ptr<X11Connection> conn_;
    std::chrono::milliseconds owner_wait_;
};

}  // namespace orvik::platform::linux_x11
