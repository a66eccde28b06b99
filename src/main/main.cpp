// Program entry: the composition root. Installs the facilities, creates the
// shell and the panel, gives every command what it acts on, then runs the
// window shell until the user quits.
#include <gtk/gtk.h>

#include <algorithm>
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
#include "commands/command_registry.hpp"
#include "commands/shortcut_commands.hpp"
#include "main/build_settings.hpp"
#include "main/config_thread.hpp"
#include "main/desktop_backend.hpp"
#include "main/install_command.hpp"
#include "main/program_arguments.hpp"
#include "main/program_location.hpp"
#include "main/startup_hook.hpp"
#include "main/user_key_chords.hpp"
#include "main/wayland_desktop.hpp"
#include "main/wayland_setup.hpp"
#include "main/wayland_summon_key.hpp"
#include "platform/sway/sway_focus_watch.hpp"
#include "panel/panel.hpp"
#include "panel/panel_adapters.hpp"
#include "panel/shell_panel_window.hpp"
#include "platform/screenshot_files.hpp"
#include "shell/gtk/app_icon.hpp"
#include "shell/gtk/display_backend.hpp"
#include "shell/gtk/ayatana_tray.hpp"
#include "shell/gtk/gtk_ask_dialog.hpp"
#include "shell/gtk/gtk_content_protection.hpp"
#include "shell/gtk/gtk_dialog.hpp"
#include "shell/gtk/gtk_log_bridge.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/gtk_shell_window.hpp"
#include "shell/gtk/http_facility_gtk.hpp"
#include "shell/gtk/main_loop_jobs.hpp"
#include "shell/gtk/main_loop_stall_meter.hpp"
#include "shell/linux/instance_bus.hpp"
#include "shell/linux/libsecret_store.hpp"
#include "shell/linux/os_info.hpp"
#include "shell/linux/relaunch.hpp"
#include "shell/linux/xdg_autostart.hpp"
#include "shell/log.hpp"
#include "update/updater.hpp"

namespace {

#ifdef ORVIK_AUTOMATION
constexpr bool kAutomationBuild = true;
#else
constexpr bool kAutomationBuild = false;
#endif

// The build settings the pages need.
orvik::Json page_config(const std::string& app_id, bool automation) {
    return orvik::Json{{"serviceUrl", orvik::build::kServiceUrl},
                       {"analyticsUrl", orvik::build::kAnalyticsUrl},
                       {"analyticsProject", orvik::build::kAnalyticsProject},
                       {"appId", app_id},
                       {"automation", automation}};
}

bool lacks(const orvik::DesktopBackend& backend, const std::string& facility) {
    const std::vector<std::string> missing = backend.missing_facilities();
    return std::find(missing.begin(), missing.end(), facility) != missing.end();
}

GtkWindow* gtk_window_of(orvik::shell::Window& window) {
    auto* w = dynamic_cast<orvik::gtk::GtkShellWindow*>(&window);
    return w ? w->gtk_window() : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvik;
    const ProgramArguments args = parse_program_arguments(argc, argv, kAutomationBuild);
    if (!args.ok) return 2;
    const ProgramLocation where = locate_program(argv[0]);
    if (args.install) return run_install_command(where.running_binary, build::kAppId, build::kVersion);
    // No toolkit and no web views on this path: the running instance does the work.
    if (args.trigger) {
        Status sent = linux_shell::trigger_running_instance(build::kAppId);
        if (!sent) stderr_line("orvik-ai: cannot summon Orvik AI: ", sent.error());
        return sent ? 0 : 1;
    }
    // One instance per session: a second start hands over to the first.
    auto instance = linux_shell::claim_instance(build::kAppId);
    if (!instance) {
        stderr_line("Unavailable on this desktop: ",
                    "`orvik-ai --trigger` and the one-instance check (" + instance.error() + ")");
    } else if (!instance->ours) {
        Status sent = linux_shell::trigger_running_instance(build::kAppId);
        stderr_line("Orvik AI is already running: ", sent ? "it was asked to show its panel" : sent.error());
        return sent ? 0 : 1;
    }

    // No compositing in the web process (see the web view settings): the
    // variable reaches the WebKit processes we start; a user's own value wins.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);

    // The class names every window of ours in the window list ("OrvikAI").
    g_set_prgname("OrvikAI");
    g_set_application_name("Orvik AI");
    if (std::string odd = gtk::apply_backend_override(); !odd.empty()) stderr_line("orvik-ai: ", odd);
    if (!gtk_init_check(&argc, &argv)) {
        stderr_line("Fatal: the program cannot start: ", "cannot open the display");
        return 1;
    }
    gdk_set_program_class("OrvikAI");
    linux_shell::reap_inherited_children();
    const bool wayland = gtk::opened_display_backend() == gtk::DisplayBackend::Wayland;
    WaylandSummonKey wayland_key;

    const std::string app_id = build::kAppId;
    const std::filesystem::path data_dir = orvik::data_dir(app_id);
    const std::string& binary = where.entry_binary;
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
    if (wayland)
        config.register_shortcut = [&wayland_key](const shell::Shortcut& s, shell::ShortcutHandler h) {
            return wayland_key.register_key(s, std::move(h));
        };

    gtk::GtkShell shell(std::move(config), commands);
    std::unique_ptr<DesktopBackend> backend = make_desktop_backend(data_dir, wayland);
    std::string limits;
    if (wayland) {
        limits = wayland_limits(current_wayland_desktop(), current_desktop_name(), sway_session_without_socket(),
                                backend->missing_facilities());
        if (!limits.empty()) stderr_line("Unavailable on this desktop: ", limits);
    }
    const WaylandSetup wayland_setup(wayland ? std::optional(current_wayland_desktop()) : std::nullopt,
                                     where.entry_binary, limits);
    ShellPanelWindow panel_window(shell);
    Panel panel(backend->desktop(), panel_window);
    // `orvik-ai --trigger` and a second start summon as the shortcut does.
    if (instance && instance->ours)
        instance->ours->on_trigger(
            [&panel] { on_summon_shortcut(panel, {shell::kSummonShortcut, shell::KeyState::Pressed}); });
    // On Sway the panel (a layer surface) keeps the keyboard when the user activates another
    // window: Sway's own focus events tell the panel it has been left.
    std::unique_ptr<platform::sway::SwayFocusWatch> focus_watch;
    if (const char* sway = std::getenv("SWAYSOCK"); wayland && sway && *sway)
        if (auto w = platform::sway::SwayFocusWatch::start(sway, [&panel] { panel.on_focus_lost(); }))
            focus_watch = std::move(*w);
    // On KDE Plasma KWin says when another window becomes the active one.
    backend->watch_activation([&panel] { panel.on_focus_lost(); });
    panel.set_user_chords([file = data_dir / kUserKeyChordsFile] { return read_user_key_chords(file); });
    panel.set_type_instead_recorder(
        [file = data_dir / kUserKeyChordsFile](const std::string& app) { return set_type_instead(file, app); });

    gtk::HttpFacilityGtk http(shell, {build::kServiceUrl, build::kAnalyticsUrl});
    std::chrono::steady_clock::time_point tray_clicked{};
    update::Updater updater(update::UpdaterConfig{
        .feed_addresses = {std::string(build::kServiceUrl) +
                               "/api/update?target={{target}}&arch={{arch}}&current_version={{current_version}}",
                           std::string(build::kServiceUrl) + "/latest.json"},
        .public_key_setting = build::kUpdatePublicKey,
        .running_version = build::kVersion,
        .install_root = where.install_root,
        // The package manager's, a build tree's or another prefix's program announces updates only.
        .managed = !where.per_user,
        .post = post_to_main_loop,
    });
#ifdef ORVIK_AUTOMATION
    // The main-loop stall benchmark reads this; test builds run with --automation only.
    std::unique_ptr<gtk::MainLoopStallMeter> stall_meter;
    std::function<double()> main_loop_stall;
    if (args.automation) {
        stall_meter = std::make_unique<gtk::MainLoopStallMeter>();
        main_loop_stall = [m = stall_meter.get()] { return m->take_longest_ms(); };
    }
#else
    std::function<double()> main_loop_stall;
#endif

    CommandServices services{
        .panel = panel,
        .screenshots = {.read = [&backend](const std::string& id) { return backend->window_screenshot(id); },
                        .off_main_loop = run_on_worker},
        .desktop = {.desktop = backend->desktop(),
                    .screenshots_folder = platform::screenshots_folder(data_dir.string()),
                    .off_main_loop = run_on_worker},
        .app = {.version = build::kVersion,
                .config = page_config(app_id, args.automation),
                .os_info = linux_shell::os_info,
                .autostart_is_enabled = [&autostart] { return autostart.is_enabled(); },
                .autostart_enable = [&autostart] { return autostart.enable(); },
                .open_url = [](const std::string& url) { return spawn_detached({"xdg-open", url}); },
                .last_tray_click = [&tray_clicked] { return tray_clicked; },
                .confirm = [](const std::string& title, const std::string& message,
                              Reply reply) { gtk::confirm_dialog(title, message, std::move(reply)); },
                .ask = [](shell::Window& parent, const shell::DialogRequest& request,
                          Reply reply) { gtk::ask_dialog(gtk_window_of(parent), request, std::move(reply)); },
                .content_protection_supported = gtk::content_protection_supported(),
                .exit = [&shell](int code) { shell.quit(code); },
                // The new image starts from what is on disk: pending settings and a sign-in
                // still on its way to the Secret Service are written first, as at quit.
                .relaunch =
                    [&] {
                        shell.flush_stores();
                        shell.finish_credential_writes();
                        return linux_shell::relaunch_into(binary, own_argv);
                    },
                .desktop_setup =
                    [&wayland_setup, &wayland_key, screenshots = !lacks(*backend, "window screenshots")] {
                        return wayland_setup.describe(wayland_key.refusal(), screenshots);
                    },
                .add_summon_shortcut = wayland_setup.add_shortcut_function(),
                .remove_summon_shortcut = wayland_setup.remove_shortcut_function()},
        .http = http,
        .updater = updater,
        .tray = std::make_shared<gtk::AyatanaTray>(
            app_id, gtk::TrayIcons{app_id + "-symbolic", app_id, icon_root},
            [&shell, &tray_clicked](const std::string& id) {
                tray_clicked = std::chrono::steady_clock::now();
                if (Status s = shell.emit("tray.item_clicked", Json{{"id", id}}); !s)
                    stderr_line("Failed to report a tray click: ", s.error());
            }),
        .main_loop_stall = std::move(main_loop_stall),
    };
    register_commands(commands, services);

    return shell.run([&](gtk::GtkShell& app) {
        StartupHandlers handlers{[&panel](orvik::shell::WindowEvent e) { return on_panel_window_event(panel, e); },
                                 make_settings_window_handler(app),
                                 [&panel](const orvik::shell::ShortcutEvent& e) { on_summon_shortcut(panel, e); }};
        Status started = run_startup_hook(app, handlers);
        if (started) register_preset_shortcuts(app, panel);
        return started;
    });
}
