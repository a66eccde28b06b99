// Facilities the welcome, settings and panel pages need beyond the store and
// window basics: a confirmation dialog modal to the calling window, whether
// this desktop can keep windows out of screen capture, and the events a page
// sends to every window.
#pragma once

#include <functional>

#include "commands/command_table.hpp"
#include "shell/dialog_request.hpp"

namespace orvik {

struct PageFacilityServices {
    // Shows the dialog over `parent`; the reply carries true when the user confirms.
    std::function<void(shell::Window& parent, const shell::DialogRequest&, Reply)> ask;
    bool content_protection_supported = false;
};

void add_page_facilities(CommandTable& table, PageFacilityServices services);

}  // namespace orvik
