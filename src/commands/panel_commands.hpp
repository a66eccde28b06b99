// The commands that act on the prompt panel: one-line adapters onto the Panel,
// and the screenshot of the window the panel was summoned over.
#pragma once

#include <functional>
#include <string>

#include "bridge/off_main_loop.hpp"
#include "panel/panel.hpp"
#include "shell/command_context.hpp"

namespace orvik {

struct WindowScreenshots {
    // Reads the window's image now; the answer writes it as a PNG file and
    // gives its path, on any thread (the slow part).
    std::function<Result<std::function<Result<std::string>()>>(const std::string& window_id)> read;
    OffMainLoop off_main_loop;
};

void insert_text(Panel& panel, std::string text, Reply reply);
// A page hiding its own window; for `main` the panel's hide path, so the
// panel's flag follows its window and the next Ctrl+J does not toggle the wrong way.
Status hide_calling_window(Panel& panel, CommandContext& ctx);
// Only the window the last summon captured, never one the page names freely.
void screenshot_captured_window(Panel& panel, const WindowScreenshots& screenshots, const std::string& window_id,
                                Reply reply);

}  // namespace orvik
