// The tray facility: one status icon with a menu, created and kept current by
// the panel's page. The menu is always replaced as a whole.
#pragma once

#include <string>
#include <vector>

#include "base/result.hpp"

namespace orvik::shell {

struct TrayItem {
    bool separator = false;
    std::string id;  // what a click reports
    std::string text;
    bool enabled = true;
};

enum class TrayIconStyle {
    Template,  // the symbolic (monochrome) icon
    Colour,    // the full-colour application icon
};

class Tray {
public:
    virtual ~Tray() = default;
    // Creates the icon the first time (with the tooltip and the template icon);
    // later calls leave the existing one as it is.
    virtual Status ensure(const std::string& tooltip) = 0;
    virtual Status set_menu(const std::vector<TrayItem>& items) = 0;
    virtual Status set_icon(TrayIconStyle style) = 0;
};

}  // namespace orvik::shell
