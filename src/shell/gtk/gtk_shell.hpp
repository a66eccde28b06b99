// The window shell on GTK 3 and WebKitGTK: the application the rest of the
// program reaches (windows by label, event broadcast, stores, timers, the
// global shortcut). Its parts each have a file: the window set, the bridge,
// the app scheme and the navigation policy.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/gobject_ref.hpp"
#include "bridge/command_table.hpp"
#include "shell/application.hpp"
#include "shell/embedded_assets.hpp"
#include "shell/json_file_store.hpp"
#include "shell/scheduler.hpp"
#include "shell/gtk/gtk_bridge.hpp"
#include "shell/gtk/gtk_window_set.hpp"

namespace orvik::gtk {

class X11GlobalShortcut;

struct ShellConfig {
    std::string app_id;
    std::string version;  // "major.minor.micro"
    std::string data_dir;
    std::basic_string_view<shell::EmbeddedAsset> assets;
    bool automation = false;
    std::shared_ptr<shell::SecretStore> secrets;  // may be null
    // Registers the summon shortcut where the X11 grab cannot (a Wayland
    // desktop); unset: the X11 grab.
    std::function<Status(const shell::Shortcut&, shell::ShortcutHandler)> register_shortcut;
};

class GtkShell final : public shell::Application, public shell::Scheduler {
public:
    GtkShell(ShellConfig config, const CommandTable& commands);
    ~GtkShell() override;

    // Creates the windows, runs `startup_hook`, then the event loop. A failing
    // hook ends the process before any other event is handled.
    int run(const std::function<Status(GtkShell&)>& startup_hook);
    void quit(int code);

    // AppHandle
    shell::Window* window(std::string_view label) override;
    Status emit(std::string_view event, const Json& payload) override;
    Result<std::shared_ptr<shell::Store>> store(std::string_view file_name) override;
    Status set_activation_policy(shell::ActivationPolicy policy) override;
    // Application
    Status set_window_event_handler(std::string_view label, shell::WindowEventHandler handler) override;
    Status register_global_shortcut(const shell::Shortcut& shortcut, shell::ShortcutHandler handler) override;
    Status change_global_shortcut(const shell::Shortcut& shortcut) override;
    Status set_extra_shortcut(std::string_view id, const shell::Shortcut& shortcut,
                              std::function<void()> on_press) override;
    void release_extra_shortcut(std::string_view id) override;
    // Scheduler
    Token schedule(std::chrono::milliseconds delay, std::function<void()> fn) override;
    void cancel(Token token) override;

    // Sends an event to one window's page only.
    void emit_to(shell::Window& window, std::string_view event, const Json& payload);
    shell::ActivationPolicy activation_policy() const { return policy_; }
    // Flushes the stores (at quit).
    void flush_stores();
    void finish_credential_writes();
    static constexpr std::chrono::milliseconds kCredentialWriteGrace{3000};

private:
    void setup_context();
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer self);
    static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);

    ShellConfig config_;
    GtkBridge bridge_;
    GtkWindowSet windows_;
    std::map<std::string, std::shared_ptr<shell::JsonFileStore>, std::less<>> stores_;
    std::map<Token, guint> timers_;
    Token next_token_ = 1;
    std::unique_ptr<X11GlobalShortcut> shortcut_;
    std::map<std::string, std::unique_ptr<X11GlobalShortcut>, std::less<>> extra_shortcuts_;
    shell::ActivationPolicy policy_ = shell::ActivationPolicy::Regular;
    int exit_code_ = 0;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    // Last, so they go first of all the members, right after the windows the
    // destructor closes: the context, then the loop.
    using MainLoop = Handle<GMainLoop, g_main_loop_unref>;
    MainLoop loop_;
    GRef<WebKitWebContext> context_;
};

}  // namespace orvik::gtk
