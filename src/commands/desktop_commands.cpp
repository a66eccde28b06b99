/*
 * Resizes a page's base64 image through the services' off-main-loop runner, answering with the
 * resized image or the resize error.
 */
#include "commands/desktop_commands.hpp"

#include "base/try.hpp"
#include "platform/image_resize.hpp"

namespace orvik {

void resize_image(const DesktopServices& services, std::string base64_image, Reply reply) {
    services.off_main_loop([image = std::move(base64_image)]() -> Result<Json> {
        return Json(ORVIK_TRY(platform::resize_image(image)));
    },
                           std::move(reply));
}

}  // namespace orvik
