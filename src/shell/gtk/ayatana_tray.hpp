// The tray on Linux: a StatusNotifierItem with a com.canonical.dbusmenu menu,
// through libayatana-appindicator. Without a StatusNotifierWatcher on the
// session bus no icon shows (the library keeps watching for one appearing).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/gobject_ref.hpp"
#include "shell/tray.hpp"

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;

namespace orvik::gtk {

struct TrayIcons {
    std::string template_name;  // symbolic, monochrome
    std::string colour_name;
    std::string theme_path;     // root of an icon theme tree holding both, or empty when they are installed
};

class AyatanaTray final : public shell::Tray {
public:
    AyatanaTray(std::string id, TrayIcons icons, std::function<void(const std::string& item_id)> on_click);
    ~AyatanaTray() override;
    AyatanaTray(const AyatanaTray&) = delete;
    AyatanaTray& operator=(const AyatanaTray&) = delete;

    Status ensure(const std::string& tooltip) override;
    Status set_menu(const std::vector<shell::TrayItem>& items) override;
    Status set_icon(shell::TrayIconStyle style) override;

private:
    // A menu the tray owns: destroyed (its items with it), then let go of.
    static void destroy_menu(GtkWidget* menu);
    using Menu = Handle<GtkWidget, destroy_menu>;

    std::string id_;
    TrayIcons icons_;
    std::function<void(const std::string&)> on_click_;
    // The indicator goes before the menu it shows.
    Menu menu_;
    GRef<AppIndicator> indicator_;
};

// Whether a StatusNotifierWatcher owns its name on the session bus, or why that is unknown.
Result<bool> status_notifier_watcher_present();

}  // namespace orvik::gtk
