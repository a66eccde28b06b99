// The desktop services a page may call: permissions, screenshot files, the
// clipboard fallback and image resizing.
#pragma once

#include <string>

#include "bridge/off_main_loop.hpp"
#include "platform/desktop.hpp"

namespace orvik {

struct DesktopServices {
    platform::Desktop& desktop;
    // The one folder whose files `read_screenshot_as_base64` reads and deletes.
    std::string screenshots_folder;
    // Runs the image work.
    OffMainLoop off_main_loop;
};

void resize_image(const DesktopServices& services, std::string base64_image, Reply reply);

}  // namespace orvik
