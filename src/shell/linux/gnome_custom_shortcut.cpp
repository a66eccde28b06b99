/*
 * Adds and removes a GNOME custom keyboard shortcut through GSettings. The shortcut's name,
 * command and binding live under one fixed relocatable path. The shortcut takes effect only while
 * that path is in the media-keys list of custom keybindings. add writes the settings before
 * listing the path, and remove unlists the path before resetting them.
 */
#include "shell/linux/gnome_custom_shortcut.hpp"

#include <gio/gio.h>

#include <vector>

#include "base/gobject_ref.hpp"

namespace orvik::linux_shell {
namespace {

constexpr const char* kMediaKeys = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kCustomKeybinding = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* kListKey = "custom-keybindings";

bool schema_installed(const char* id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return false;
    // The recursive lookup also searches parent sources. The schema reference is dropped at once,
    // since only its existence matters.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
    if (!schema) return false;
    g_settings_schema_unref(schema);
    return true;
}

std::vector<std::string> listed(GSettings* media_keys) {
    std::vector<std::string> out;
    gchar** paths = g_settings_get_strv(media_keys, kListKey);
    for (gchar** p = paths; p && *p; ++p) out.emplace_back(*p);
    g_strfreev(paths);
    return out;
}

Status write_list(GSettings* media_keys, const std::vector<std::string>& paths) {
    std::vector<const gchar*> raw;
    for (const std::string& p : paths) raw.push_back(p.c_str());
    // g_settings_set_strv takes a null-terminated array; the pointers stay valid for as long as
    // paths lives.
    raw.push_back(nullptr);
    if (!g_settings_set_strv(media_keys, kListKey, raw.data())) return error("GNOME refused the list of custom shortcuts");
    return {};
}

}  // namespace

std::string gnome_shortcut_path() { return "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/orvik-ai/"; }

bool GnomeCustomShortcut::available() const { return schema_installed(kMediaKeys) && schema_installed(kCustomKeybinding); }

bool GnomeCustomShortcut::present() const {
    // GLib aborts when g_settings_new is given a schema that is not installed, so every method
    // checks availability before creating a settings object.
    if (!available()) return false;
    auto media_keys = GRef<GSettings>::adopt(g_settings_new(kMediaKeys));
    for (const std::string& p : listed(media_keys.get()))
        if (p == gnome_shortcut_path()) return true;
    return false;
}

Status GnomeCustomShortcut::add() const {
    if (!available()) return error("GNOME's keyboard shortcut settings are not installed");
    auto ours = GRef<GSettings>::adopt(g_settings_new_with_path(kCustomKeybinding, gnome_shortcut_path().c_str()));
    if (!g_settings_set_string(ours.get(), "name", "Orvik AI") ||
        !g_settings_set_string(ours.get(), "command", command_.c_str()) ||
        !g_settings_set_string(ours.get(), "binding", kGnomeSummonBinding))
        return error("GNOME refused the shortcut's settings");
    auto media_keys = GRef<GSettings>::adopt(g_settings_new(kMediaKeys));
    std::vector<std::string> paths = listed(media_keys.get());
    bool have = false;
    // The path is appended only when absent, so repeated adds leave a single entry.
    for (const std::string& p : paths) have = have || p == gnome_shortcut_path();
    if (!have) paths.push_back(gnome_shortcut_path());
    if (Status s = write_list(media_keys.get(), paths); !s) return s;
    // Waits for the pending writes to reach the settings backend before returning.
    g_settings_sync();
    return {};
}

Status GnomeCustomShortcut::remove() const {
    // Without the shortcut schemas there is nothing to remove, which counts as success.
    if (!available()) return {};
    auto media_keys = GRef<GSettings>::adopt(g_settings_new(kMediaKeys));
    std::vector<std::string> paths = listed(media_keys.get());
    // std::erase drops every copy of the path.
    std::erase(paths, gnome_shortcut_path());
    if (Status s = write_list(media_keys.get(), paths); !s) return s;
    auto ours = GRef<GSettings>::adopt(g_settings_new_with_path(kCustomKeybinding, gnome_shortcut_path().c_str()));
    for (const char* key : {"name", "command", "binding"}) g_settings_reset(ours.get(), key);
    g_settings_sync();
    return {};
}

}  // namespace orvik::linux_shell
