// The shell facilities the pages reach through the bridge, under names of
// their own ("store.get", "window.label", ...) so they never collide with the
// program's commands.
#pragma once

#include <functional>
#include <string>

#include "base/json.hpp"
#include "commands/command_table.hpp"

namespace orvik {

struct FacilityServices {
    std::string version;
    Json config;  // build settings the pages need
    std::function<Json()> os_info;
    std::function<Result<bool>()> autostart_is_enabled;
    std::function<Status()> autostart_enable;
    std::function<Status(const std::string& url)> open_url;  // only ever given an openable URL
    std::function<void(const std::string& title, const std::string& message, Reply)> confirm;
    std::function<void(int code)> exit;
    std::function<Result<std::string>(const std::string& window_id)> window_screenshot;
    // The panel's own hide path (flag, `window_hidden`, focus back), taken
    // when the page of `main` hides its window.
    std::function<Status()> hide_panel;
};

void add_facility_commands(CommandTable& table, FacilityServices services);

}  // namespace orvik
