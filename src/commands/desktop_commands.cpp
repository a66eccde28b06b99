#include "commands/desktop_commands.hpp"

#include "platform/image_resize.hpp"
#include "platform/insertion.hpp"
#include "platform/permissions.hpp"
#include "platform/screenshot.hpp"

namespace orvik {
namespace {

Result<Json> string_or_error(Result<std::string> r) {
    if (!r) return r.take_error();
    return Json(std::move(*r));
}

}  // namespace

void add_desktop_commands(CommandTable& table, platform::Desktop& desktop, std::string screenshots_folder) {
    platform::Desktop* d = &desktop;

    table.add({"insert_text", {{"text", ArgType::String}},
               [d](CommandContext& ctx, const Json& args) {
                   return null_or_error(platform::insert_text(ctx.caller, ctx.app, ctx.state, *d,
                                                              args.at("text").get_ref<const std::string&>()));
               },
               {}});
    table.add({"check_accessibility_permissions", {},
               [d](CommandContext&, const Json&) -> Result<Json> { return Json(platform::check_accessibility(*d)); },
               {}});
    table.add({"request_accessibility_permissions", {},
               [d](CommandContext&, const Json&) -> Result<Json> {
                   platform::request_accessibility(*d);
                   return Json(nullptr);
               },
               {}});
    table.add({"check_screen_recording_permissions", {},
               [d](CommandContext&, const Json&) -> Result<Json> { return Json(platform::check_screen_recording(*d)); },
               {}});
    table.add({"request_screen_recording_permissions", {},
               [d](CommandContext&, const Json&) -> Result<Json> {
                   platform::request_screen_recording(*d);
                   return Json(nullptr);
               },
               {}});
    table.add({"read_screenshot_as_base64", {{"path", ArgType::String}},
               [folder = std::move(screenshots_folder)](CommandContext&, const Json& args) {
                   return string_or_error(
                       platform::read_screenshot_as_base64(args.at("path").get_ref<const std::string&>(), folder));
               },
               {}});
    table.add({"resize_image", {{"base64Image", ArgType::String}},
               [](CommandContext&, const Json& args) {
                   return string_or_error(platform::resize_image(args.at("base64Image").get_ref<const std::string&>()));
               },
               {}});
}

}  // namespace orvik
