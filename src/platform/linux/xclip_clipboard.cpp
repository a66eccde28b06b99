/*
 * Reads the clipboard straight through xclip -o. A write runs xclip -i and then, when an X
 * connection exists, polls the owner of the CLIPBOARD selection every 2 ms. The poll ends when the
 * owner changes to a new window or when owner_wait_ runs out. Without a connection, a write
 * returns as soon as xclip's own run returns.
 */
#include "platform/linux/xclip_clipboard.hpp"

#include <thread>

namespace orvik::platform::linux_x11 {

XclipClipboard::XclipClipboard(ProcessRunner& runner, std::shared_ptr<X11Connection> connection,
                               std::chrono::milliseconds owner_wait)
    : xclip_(runner, {"xclip", "-selection", "clipboard", "-o"}, {"xclip", "-selection", "clipboard", "-i"}),
      conn_(std::move(connection)),
      owner_wait_(owner_wait) {}

Result<std::string> XclipClipboard::read() { return xclip_.read(); }

Status XclipClipboard::write(std::string_view bytes) {
    if (!conn_) return xclip_.write(bytes);
    Display* d = conn_->display();
    const Atom clipboard = conn_->atom("CLIPBOARD");
    // The owner is recorded before the write so the loop can tell a new owner from the one already
    // there.
    const ::Window before = XGetSelectionOwner(d, clipboard);
    if (Status st = xclip_.write(bytes); !st) return st;
    // With the default 500 ms wait, the loop runs roughly 250 polls at most before it answers
    // success anyway.
    const auto deadline = std::chrono::steady_clock::now() + owner_wait_;
    for (;;) {
        const ::Window now = XGetSelectionOwner(d, clipboard);
        // Any non-None owner different from the earlier one counts. The loop does not check that
        // the new owner is xclip.
        if (now != None && now != before) return {};
        // The writer's outcome is not looked at; a missing owner only means
        // the paste that follows may see the older text.
        if (std::chrono::steady_clock::now() >= deadline) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace orvik::platform::linux_x11
