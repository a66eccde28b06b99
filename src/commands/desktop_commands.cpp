#include "commands/desktop_commands.hpp"

#include "base/try.hpp"
#include "platform/image_resize.hpp"
#include "platform/permissions.hpp"
#include "platform/screenshot.hpp"

namespace orvik {

void add_desktop_commands(CommandTable& table, platform::Desktop& desktop, std::string screenshots_folder,
                          OffMainLoop off_main_loop) {
    platform::Desktop* d = &desktop;
    table.add("check_accessibility_permissions", [d] { return platform::check_accessibility(*d); });
    table.add("request_accessibility_permissions", [d] {
        platform::request_accessibility(*d);
        return Status{};
    });
    table.add("check_screen_recording_permissions", [d] { return platform::check_screen_recording(*d); });
    table.add("request_screen_recording_permissions", [d] {
        platform::request_screen_recording(*d);
        return Status{};
    });
    table.add("read_screenshot_as_base64",
              [folder = std::move(screenshots_folder)](std::string path) {
                  return platform::read_screenshot_as_base64(path, folder);
              },
              "path");
    // The page's only way to the clipboard (script access is off): the
    // answer's fallback when it could not be inserted.
    table.add("clipboard.write_text",
              [d](std::string text) { return d->clipboard.write_text(platform::Selection::Clipboard, text, nullptr); },
              "text");
    table.add("resize_image",
              [off = std::move(off_main_loop)](std::string image, Reply reply) {
                  off([image = std::move(image)]() -> Result<Json> {
                      return Json(ORVIK_TRY(platform::resize_image(image)));
                  },
                      std::move(reply));
              },
              "base64Image");
}

}  // namespace orvik
