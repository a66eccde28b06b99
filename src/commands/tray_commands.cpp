/*
 * Checks the JSON a page sends for the tray menu and the icon style, and turns it into the tray's
 * own types. It stops at the first bad element and returns an error that names that element's
 * index, so a caller never gets a partial menu.
 */
#include "commands/tray_commands.hpp"

#include <fmt/format.h>

namespace orvik {

// Each element must be either a separator object, whose `separator` is exactly true, or an item
// with a non-empty string `id`, a string `text` and a boolean `enabled`. For example,
// [{"separator": true}, {"id": "a", "text": "A", "enabled": false}] gives two items, while
// [{"separator": false}] fails at index 0.
Result<std::vector<shell::TrayItem>> parse_tray_items(const Json& items) {
    if (!items.is_array()) return Error{"tray menu items must be an array"};
    std::vector<shell::TrayItem> out;
    for (size_t i = 0; i < items.size(); ++i) {
        const Json& item = items[i];
        if (!item.is_object()) return Error{fmt::format("tray menu item {} is not an object", i)};
        shell::TrayItem parsed;
        // A separator object's other keys are not read; it is pushed with only `separator` set and
        // every other field left at its default.
        if (item.contains("separator")) {
            if (item["separator"] != true) return Error{fmt::format("tray menu item {}: `separator` must be true", i)};
            parsed.separator = true;
            out.push_back(std::move(parsed));
            continue;
        }
        if (!item.contains("id") || !item["id"].is_string() || item["id"].get<std::string>().empty())
            return Error{fmt::format("tray menu item {} needs a non-empty text `id`", i)};
        if (!item.contains("text") || !item["text"].is_string())
            return Error{fmt::format("tray menu item {} needs a text `text`", i)};
        if (!item.contains("enabled") || !item["enabled"].is_boolean())
            return Error{fmt::format("tray menu item {} needs a boolean `enabled`", i)};
        parsed.id = item["id"].get<std::string>();
        parsed.text = item["text"].get<std::string>();
        parsed.enabled = item["enabled"].get<bool>();
        out.push_back(std::move(parsed));
    }
    return out;
}

// Only these two exact lowercase words are accepted; any other spelling fails with both choices
// named in the message.
Result<shell::TrayIconStyle> parse_tray_icon_style(const std::string& style) {
    if (style == "template") return shell::TrayIconStyle::Template;
    if (style == "colour") return shell::TrayIconStyle::Colour;
    return Error{fmt::format("unknown tray icon style `{}` (template or colour)", style)};
}

}  // namespace orvik
