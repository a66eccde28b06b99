// The clipboard and the primary selection in process, through GTK on the
// main loop: every request is asynchronous, so a selection owned by one of
// our own windows is answered like any other, and nothing waits for an owner
// that is slow or gone (each request gives up after `answer_wait`).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include "platform/clipboard.hpp"
#include "platform/linux/x11_click_watch.hpp"
#include "platform/linux/x11_connection.hpp"

namespace orvik::platform::linux_x11 {

class GtkSelections final : public Clipboard {
public:
    // Needs GTK initialised on the thread that runs the main loop.
    explicit GtkSelections(std::shared_ptr<X11Connection> connection, std::size_t keep_limit = std::size_t{64} << 20,
                           std::chrono::milliseconds answer_wait = std::chrono::milliseconds(1000));

    void save(Selection selection, SaveDone done) override;
    Status restore(Selection selection, const ClipboardContents& contents) override;
    void read_text(Selection selection, TextDone done) override;
    Status write_text(Selection selection, std::string_view text, std::function<void()> on_served) override;
    std::optional<SelectionOwner> owner(Selection selection) override;

private:
    std::shared_ptr<X11Connection> conn_;
    std::unique_ptr<X11ClickWatch> clicks_;  // null without XInput 2 or XFixes
    std::size_t keep_limit_;
    std::chrono::milliseconds answer_wait_;
};

}  // namespace orvik::platform::linux_x11
