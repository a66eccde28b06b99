// Program entry: installs the facilities, creates the shared panel state and
// the command table, builds the configuration on its own thread, then runs the
// window shell until the user quits.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/paths.hpp"
#include "base/spawn.hpp"
#include "base/stderr_line.hpp"
#include "base/try.hpp"
#include "commands/command_table.hpp"
#include "commands/desktop_commands.hpp"
#include "commands/panel_commands.hpp"
#include "commands/window_commands.hpp"
#include "main/build_settings.hpp"
#include "main/config_thread.hpp"
#include "main/desktop_backend.hpp"
#include "main/facilities.hpp"
#include "main/install_command.hpp"
#include "shell/gtk/main_loop_jobs.hpp"
#include "main/page_facilities.hpp"
#include "main/startup_hook.hpp"
#include "main/tray_commands.hpp"
#include "panel/panel.hpp"
#include "panel/panel_adapters.hpp"
#include "panel/shell_panel_window.hpp"
#include "platform/key_chords.hpp"
#include "platform/screenshot_files.hpp"
#include "shell/gtk/app_icon.hpp"
#include "shell/gtk/ayatana_tray.hpp"
#include "shell/gtk/gtk_ask_dialog.hpp"
#include "shell/gtk/gtk_content_protection.hpp"
#include "shell/gtk/gtk_dialog.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/gtk_shell_window.hpp"
#include "shell/gtk/gtk_log_bridge.hpp"
#include "shell/gtk/http_facility_gtk.hpp"
#include "shell/gtk/main_loop_stall_meter.hpp"
#include "shell/linux/libsecret_store.hpp"
#include "shell/linux/os_info.hpp"
#include "shell/linux/relaunch.hpp"
#include "main/update_commands.hpp"
#include "shell/update/updater.hpp"
#include "shell/linux/xdg_autostart.hpp"
#include "shell/log.hpp"

namespace {

struct Arguments {
    bool automation = false;
    bool install = false;
    bool ok = true;
};

Arguments parse_arguments(int argc, char** argv) {
    Arguments a;
    for (int i = 1; i < argc; ++i) {
#ifdef ORVIK_AUTOMATION
        if (std::strcmp(argv[i], "--automation") == 0) {
            a.automation = true;
            continue;
        }
#endif
        if (std::strcmp(argv[i], "--install") == 0 && argc == 2) {
            a.install = true;
            continue;
        }
        std::fprintf(stderr, "orvik-ai: unexpected argument `%s` (the program takes no arguments but --install)\n",
                     argv[i]);
        a.ok = false;
    }
    return a;
}

std::string self_path(const char* argv0) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return std::string(buf, static_cast<size_t>(n));
    return argv0;
}

// A per-user install runs from <root>/<version>/bin; its entry points go through <root>/current.
bool inside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    std::error_code ec;
    auto dir = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return false;
    auto rel = file.lexically_relative(dir);
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvik;
    const Arguments args = parse_arguments(argc, argv);
    if (!args.ok) return 2;
    if (args.install) return run_install_command(self_path(argv[0]), build::kAppId, build::kVersion);

    // No compositing in the web process (see the web view settings): the
    // variable reaches the WebKit processes we start; a user's own value wins.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);

    // The class names every window of ours in the window list ("OrvikAI").
    g_set_prgname("OrvikAI");
    g_set_application_name("Orvik AI");
    if (!gtk_init_check(&argc, &argv)) {
        stderr_line("Fatal: the program cannot start: ", "cannot open the display");
        return 1;
    }
    gdk_set_program_class("OrvikAI");
    linux_shell::reap_inherited_children();

    const std::string app_id = build::kAppId;
    const std::filesystem::path data_dir = orvik::data_dir(app_id);
    const std::string running_binary = self_path(argv[0]);
    const std::filesystem::path install_root = orvik::install_root();
    const bool per_user = inside(running_binary, install_root);
    const std::string binary = per_user ? (install_root / "current" / "bin" / "orvik-ai").string() : running_binary;
    const std::vector<std::string> own_argv(argv, argv + argc);
    const std::string icon_root = gtk::app_icon_theme_root(binary, app_id, ORVIK_BUILD_ICON_ROOT);
    gtk::use_app_icon(app_id, icon_root);

    // Facilities, in order. Process control and the updater need no set-up of
    // their own here; the store opens on first use through the shell.
    linux_shell::XdgAutostart autostart(config_home() / "autostart", app_id, binary);
    shell::Log log(log_dir(app_id) / "orvik-ai.log");
    shell::set_global_log(&log);
    gtk::route_glib_log_to(log);

    CommandTable commands;

    gtk::ShellConfig config;
    Status built = run_on_config_thread([&] {
        config.app_id = app_id;
        config.version = build::kVersion;
        config.data_dir = data_dir.string();
        config.assets = shell::embedded_assets();
        config.automation = args.automation;
    });
    if (!built) {
        stderr_line("Fatal: cannot build the configuration: ", built.error());
        return 1;
    }
    config.secrets = linux_shell::secret_service_store(app_id);

    gtk::GtkShell shell(std::move(config), commands);
    std::unique_ptr<DesktopBackend> backend = make_desktop_backend(data_dir);
    ShellPanelWindow panel_window(shell);
    Panel panel(backend->desktop(), panel_window);
    panel.set_user_chords([&shell]() -> Json {
        auto store = shell.store("store.json");
        if (!store) return Json();
        auto value = (*store)->get(platform::kKeyChordsStoreKey);
        return value && *value ? **value : Json();
    });

    add_window_commands(commands);
    add_panel_commands(commands, panel);
    add_desktop_commands(commands, backend->desktop(), platform::screenshots_folder(data_dir.string()), run_on_worker);
    gtk::HttpFacilityGtk http(shell, {build::kServiceUrl, build::kAnalyticsUrl});
    http.add_commands(commands);

    update::Updater updater(update::UpdaterConfig{
        {std::string(build::kServiceUrl) + "/api/update?target={{target}}&arch={{arch}}&current_version={{current_version}}",
         std::string(build::kServiceUrl) + "/latest.json"},
        build::kUpdatePublicKey,
        build::kVersion,
        install_root,
        !per_user && ::access(std::filesystem::path(running_binary).parent_path().c_str(), W_OK) != 0,
        size_t{512} << 20,
        size_t{1} << 20,
        post_to_main_loop,
    });
    add_update_commands(commands, updater, [&] { return linux_shell::relaunch_into(binary, own_argv); });

    Json page_config = Json::object();
    page_config["serviceUrl"] = build::kServiceUrl;
    page_config["analyticsUrl"] = build::kAnalyticsUrl;
    page_config["analyticsProject"] = build::kAnalyticsProject;
    page_config["appId"] = app_id;
    page_config["automation"] = args.automation;
#ifdef ORVIK_AUTOMATION
    // The main-loop stall benchmark reads this; test builds run with --automation only.
    std::unique_ptr<gtk::MainLoopStallMeter> stall_meter;
    if (args.automation) {
        stall_meter = std::make_unique<gtk::MainLoopStallMeter>();
        commands.add("test.main_loop_stall", [m = stall_meter.get()] { return Json(m->take_longest_ms()); });
    }
#endif
    add_tray_commands(commands, std::make_shared<gtk::AyatanaTray>(
                                    app_id, gtk::TrayIcons{app_id + "-symbolic", app_id, icon_root},
                                    [&shell](const std::string& id) {
                                        if (Status s = shell.emit("tray.item_clicked", Json{{"id", id}}); !s)
                                            stderr_line("Failed to report a tray click: ", s.error());
                                    }));
    add_facility_commands(
        commands,
        FacilityServices{
            build::kVersion,
            page_config,
            linux_shell::os_info,
            [&autostart] { return autostart.is_enabled(); },
            [&autostart] { return autostart.enable(); },
            [](const std::string& url) { return spawn_detached({"xdg-open", url}); },
            [&shell](const std::string& title, const std::string& message, Reply reply) {
                gtk::confirm_dialog(title, message, std::move(reply));
            },
            [&shell](int code) { shell.quit(code); },
            [&backend, &panel](const std::string& window_id, Reply reply) {
                // Only the window the last summon captured, never one the page names freely.
                auto last = panel.last_capture();
                if (!last || last->window_id.empty() || last->window_id != window_id)
                    return reply(error("Only the window of the last capture can be captured"));
                auto write = backend->window_screenshot(window_id);
                if (!write) return reply(write.take_error());
                run_on_worker([write = std::move(*write)]() -> Result<Json> { return Json(ORVIK_TRY(write())); },
                              std::move(reply));
            },
            [&panel] { return panel.hide(HideReason::Command); },
        });
    add_page_facilities(commands, PageFacilityServices{
                                      [](shell::Window& parent, const shell::DialogRequest& request, Reply reply) {
                                          auto* window = dynamic_cast<gtk::GtkShellWindow*>(&parent);
                                          gtk::ask_dialog(window ? window->gtk_window() : nullptr, request, std::move(reply));
                                      },
                                      gtk::content_protection_supported(),
                                  });

    return shell.run([&](gtk::GtkShell& app) {
        StartupHandlers handlers{[&panel](orvik::shell::WindowEvent e) { return on_panel_window_event(panel, e); },
                                 make_settings_window_handler(app),
                                 [&panel](const orvik::shell::ShortcutEvent& e) { on_summon_shortcut(panel, e); }};
        return run_startup_hook(app, handlers);
    });
}
