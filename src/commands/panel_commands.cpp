/*
 * Adapts the panel commands to the `Panel`. Text insertion answers when the panel reports. Hiding
 * routes the main window through the panel. A window screenshot is allowed only for the window of
 * the last capture, and never when that capture was a password field.
 */
#include "commands/panel_commands.hpp"

#include "base/try.hpp"
#include "shell/window_labels.hpp"

namespace orvik {

void insert_text(Panel& panel, std::string text, Reply reply) {
    panel.insert(std::move(text), [reply = std::move(reply)](Status s) { reply(null_or_error(s)); });
}

Status hide_calling_window(Panel& panel, CommandContext& ctx) {
    if (ctx.caller.label() == shell::kMainWindow) return panel.hide(HideReason::Command);
    return ctx.caller.hide();
}

void screenshot_captured_window(Panel& panel, const WindowScreenshots& screenshots, const std::string& window_id,
                                Reply reply) {
    if (!screenshots.read) return reply(Error{"window screenshots are not available"});
    auto last = panel.last_capture();
    // An empty captured id never matches, even when the page also sends an empty id.
    if (!last || last->window_id.empty() || last->window_id != window_id)
        return reply(Error{"Only the window of the last capture can be captured"});
    if (last->is_password_field) return reply(Error{platform::kPasswordFieldsLeftAlone});
    // Reading the image happens now, on the main loop; only the returned writer runs off it, and
    // the path it gives is the answer.
    auto write = screenshots.read(window_id);
    if (!write) return reply(write.take_error());
    screenshots.off_main_loop([write = std::move(*write)]() -> Result<Json> { return Json(ORVIK_TRY(write())); },
                              std::move(reply));
}

}  // namespace orvik
