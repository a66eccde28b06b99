/*
 * Shows the tray icon through libayatana-appindicator and builds its GTK menu. ensure creates the
 * indicator once, after checking for a StatusNotifierWatcher on the session bus; set_menu and
 * set_icon fail until ensure has succeeded. Each menu's items carry their id as object data and
 * share one ClickTarget owned by that menu. The ClickTarget forwards a clicked id to the on_click
 * callback given at construction.
 */
#include "shell/gtk/ayatana_tray.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <exception>

#include "base/stderr_line.hpp"
#include "base/gobject_ref.hpp"
#include "shell/gtk/display_backend.hpp"

namespace orvik::gtk {
namespace {

constexpr const char* kItemIdKey = "orvik-tray-item-id";

// Points at the tray's on_click_ instead of copying it, so every menu built by one tray reaches
// the same callback.
struct ClickTarget {
    const std::function<void(const std::string&)>* on_click;
};

std::string with_reason(const char* what, const GError* err) {
    // For example "no session bus: " plus the GError message, or "unknown error" when none was
    // set.
    return std::string(what) + (err ? err->message : "unknown error");
}

void on_item_activate(GtkMenuItem* item, gpointer p) {
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemIdKey));
    if (!id) return;
    try {
        (*static_cast<ClickTarget*>(p)->on_click)(id);
    } catch (const std::exception& e) {
        stderr_line("Tray item failed: ", e.what());
    }
}

}  // namespace

Result<bool> status_notifier_watcher_present() {
    GErrorPtr err;
    auto bus = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, err.out()));
    if (!bus) return Error{with_reason("no session bus: ", err.get())};
    // Asks the bus daemon whether any client owns the watcher's name, waiting at most 2000 ms for
    // the reply.
    GVariantPtr answer(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000,
        nullptr, err.out()));
    if (!answer) return Error{with_reason("cannot ask the session bus: ", err.get())};
    gboolean present = FALSE;
    g_variant_get(answer.get(), "(b)", &present);
    return present == TRUE;
}

AyatanaTray::AyatanaTray(std::string id, TrayIcons icons, std::function<void(const std::string&)> on_click)
    : id_(std::move(id)), icons_(std::move(icons)), on_click_(std::move(on_click)) {}

AyatanaTray::~AyatanaTray() = default;

void AyatanaTray::destroy_menu(GtkWidget* menu) {
    // The menu was ref-sunk when made, so destroying it removes its items and the unref then drops
    // the tray's reference.
    gtk_widget_destroy(menu);
    g_object_unref(menu);
}

Status AyatanaTray::ensure(const std::string& tooltip) {
    // A second call keeps the first indicator and ignores the new tooltip.
    if (indicator_) return {};
    auto watcher = status_notifier_watcher_present();
    // A missing or unknown watcher is only logged: the indicator is still created so it can appear
    // once a watcher shows up.
    if (!watcher)
        stderr_line("Tray icon not shown: ", watcher.error());
    else if (!*watcher)
        stderr_line("Tray icon not shown: ", "no StatusNotifierWatcher on the session bus");
    indicator_ = GRef<AppIndicator>::adopt(app_indicator_new(id_.c_str(), icons_.template_name.c_str(),
                                                             APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
    if (!indicator_) return Error{"cannot create the tray icon"};
    // Without a StatusNotifier host the indicator falls back to a GtkStatusIcon, which lives
    // in X11's system tray only: on Wayland it has no widget, and GTK warns each time it is drawn.
    if (opened_display_backend() != DisplayBackend::X11) {
        AppIndicatorClass* klass = APP_INDICATOR_GET_CLASS(indicator_.get());
        // These hooks belong to the class, so clearing them affects every indicator in the
        // process.
        klass->fallback = nullptr;
        klass->unfallback = nullptr;
    }
    AppIndicator* indicator = indicator_.get();
    if (!icons_.theme_path.empty()) app_indicator_set_icon_theme_path(indicator, icons_.theme_path.c_str());
    app_indicator_set_icon_full(indicator, icons_.template_name.c_str(), tooltip.c_str());
    // StatusNotifier hosts show the title as the icon's tooltip.
    app_indicator_set_title(indicator, tooltip.c_str());
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    return {};
}

Status AyatanaTray::set_menu(const std::vector<shell::TrayItem>& items) {
    if (!indicator_) return Error{"the tray has not been created"};
    // ref_sink takes the floating reference, which the unref in destroy_menu later balances.
    Menu menu(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
    // There is one target per menu, freed with that menu; assigning menu_ below destroys the
    // previous menu and its target only after the indicator shows the new one.
    auto* target = new ClickTarget{&on_click_};
    g_object_set_data_full(G_OBJECT(menu.get()), "orvik-click-target", target,
                           [](gpointer p) { delete static_cast<ClickTarget*>(p); });
    for (const shell::TrayItem& item : items) {
        GtkWidget* entry = nullptr;
        if (item.separator) {
            entry = gtk_separator_menu_item_new();
        } else {
            // A plain label: no mnemonic and no accelerator.
            entry = gtk_menu_item_new_with_label(item.text.c_str());
            gtk_widget_set_sensitive(entry, item.enabled);
            // The id is copied with g_strdup and freed with the item.
            g_object_set_data_full(G_OBJECT(entry), kItemIdKey, g_strdup(item.id.c_str()), g_free);
            g_signal_connect(entry, "activate", G_CALLBACK(on_item_activate), target);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu.get()), entry);
    }
    gtk_widget_show_all(menu.get());
    app_indicator_set_menu(indicator_.get(), GTK_MENU(menu.get()));
    menu_ = std::move(menu);
    return {};
}

Status AyatanaTray::set_icon(shell::TrayIconStyle style) {
    if (!indicator_) return Error{"the tray has not been created"};
    const std::string& name =
        style == shell::TrayIconStyle::Colour ? icons_.colour_name : icons_.template_name;
    // The current title is passed again so the tooltip stays when only the image changes.
    app_indicator_set_icon_full(indicator_.get(), name.c_str(), app_indicator_get_title(indicator_.get()));
    return {};
}

}  // namespace orvik::gtk
