/*
 * Runs the application on a GLib main loop. `run` builds the web context, queues window creation
 * and the startup hook as the loop's first event, and runs the loop until `quit`; afterwards it
 * flushes the stores and waits briefly for credential writes. Stores are made on first request and
 * cached by file name. Timers map tokens to GLib sources so that they can be cancelled. Global
 * shortcuts are X11 grabs unless the config supplies a registrar, and events reach pages through
 * the bridge's `send_event`.
 */
#include "shell/gtk/gtk_shell.hpp"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>

#include <fmt/format.h>

#include "shell/gtk/glib_guard.hpp"
#include "base/stderr_line.hpp"
#include "shell/gtk/app_scheme.hpp"
#include "shell/gtk/web_sandbox.hpp"
#include "shell/gtk/x11_global_shortcut.hpp"
#include "shell/log.hpp"

namespace orvik::gtk {

GtkShell::GtkShell(ShellConfig config, const CommandTable& commands)
    : config_(std::move(config)), bridge_(commands, *this) {}

GtkShell::~GtkShell() {
    extra_shortcuts_.clear();
    shortcut_.reset();
    // Removing each pending source makes GLib free its Job through the destroy notify, so no timer
    // fires into a shell that is going away.
    for (auto& [token, source] : timers_) g_source_remove(source);
    windows_.clear();
}

void GtkShell::setup_context() {
    // Must exist before the windows are created, because `run` hands this context to each one.
    context_ = GRef<WebKitWebContext>::adopt(webkit_web_context_new());
    enable_web_sandbox(context_.get());
    register_app_scheme(context_.get(), &config_.assets);
    webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
#ifdef ORVIK_AUTOMATION
    if (config_.automation) {
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        g_signal_connect(context_.get(), "automation-started", G_CALLBACK(&GtkShell::on_automation_started), this);
    }
#endif
}

int GtkShell::run(const std::function<Status(GtkShell&)>& startup_hook) {
    setup_context();
    loop_ = MainLoop(g_main_loop_new(nullptr, FALSE));
    // Lives on run's stack; it stays valid because the idle callback fires inside
    // `g_main_loop_run` below, before `run` returns.
    struct Start {
        GtkShell* shell;
        const std::function<Status(GtkShell&)>* hook;
    } start{this, &startup_hook};
    // The windows and the hook run on the loop's first event, before any other.
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer p) -> gboolean {
            auto* s = static_cast<Start*>(p);
            bool started = guarded_or(false, "the start", [&] {
                s->shell->windows_.create(s->shell->context_.get(), s->shell->bridge_, s->shell->config_.automation,
                                          s->shell->started_);
                if (Status st = (*s->hook)(*s->shell); !st) {
                    stderr_line("Fatal: the program cannot start: ", st.error());
                    return false;
                }
                return true;
            });
            // A failed start quits with code 1; the loop ends before handling other events, and
            // the source runs only once.
            if (!started) s->shell->quit(1);
            return G_SOURCE_REMOVE;
        },
        &start, nullptr);
    // A polite stop (logout, kill) still writes pending settings.
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        g_unix_signal_add(sig, [](gpointer p) -> gboolean {
            // Ends the loop like a normal quit, so `run` still flushes the stores after it.
            static_cast<GtkShell*>(p)->quit(0);
            return G_SOURCE_REMOVE;
        }, this);
    g_main_loop_run(loop_.get());
    // Stores are flushed first, so their writes are under way before the credential wait.
    flush_stores();
    finish_credential_writes();
    return exit_code_;
}

void GtkShell::quit(int code) {
    // Called before `run` has made the loop, this only records the exit code.
    exit_code_ = code;
    if (loop_) g_main_loop_quit(loop_.get());
}

void GtkShell::flush_stores() {
    for (auto& [name, store] : stores_) store->flush();
}

// A sign-in made just before quitting is still travelling to the Secret
// Service; give it a bounded moment so the next start finds it.
void GtkShell::finish_credential_writes() {
    // Monotonic time is in microseconds: the 3000 ms grace adds 3,000,000 to now.
    const gint64 give_up = g_get_monotonic_time() + kCredentialWriteGrace.count() * 1000;
    auto writing = [this] {
        for (auto& [name, store] : stores_)
            if (store->credential_writing()) return true;
        return false;
    };
    // Iterates the default context without blocking so that pending completions can run, and
    // sleeps 1 ms when nothing is ready rather than spinning. It stops once no store is writing or
    // the deadline passes.
    while (writing() && g_get_monotonic_time() < give_up)
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
}

shell::Window* GtkShell::window(std::string_view label) { return windows_.find(label); }

Status GtkShell::emit(std::string_view event, const Json& payload) {
    // Only open windows get the event, and the broadcast reports success.
    for (GtkShellWindow* w : windows_.open()) GtkBridge::send_event(*w, event, payload);
    return {};
}

void GtkShell::emit_to(shell::Window& target, std::string_view event, const Json& payload) {
    // The target must be one of this shell's windows, since it is cast to GtkShellWindow
    // unchecked.
    GtkBridge::send_event(static_cast<GtkShellWindow&>(target), event, payload);
}

Result<std::shared_ptr<shell::Store>> GtkShell::store(std::string_view file_name) {
    // Rejects names that could leave `data_dir`: empty, containing a slash, "." or "..". For
    // example "settings.json" passes and "../x" fails.
    if (file_name.empty() || file_name.find('/') != std::string_view::npos || file_name == "." || file_name == "..")
        return Error{fmt::format("invalid store name `{}`", file_name)};
    // Later requests for the same name share this one instance, so all callers see one store per
    // file.
    auto it = stores_.find(file_name);
    if (it == stores_.end()) {
        auto store = std::make_shared<shell::JsonFileStore>(std::filesystem::path(config_.data_dir) / file_name, *this,
                                                            config_.secrets);
        it = stores_.emplace(std::string(file_name), std::move(store)).first;
    }
    return std::shared_ptr<shell::Store>(it->second);
}

Status GtkShell::set_activation_policy(shell::ActivationPolicy policy) {
    // X11 has no Dock or per-application menu bar: the policy is recorded.
    policy_ = policy;
    shell::log(shell::LogLevel::Debug, "shell",
               policy == shell::ActivationPolicy::Accessory ? "activation policy: accessory" : "activation policy: regular");
    return {};
}

Status GtkShell::set_window_event_handler(std::string_view label, shell::WindowEventHandler handler) {
    if (GtkShellWindow* w = windows_.any(label)) {
        w->set_event_handler(std::move(handler));
        return {};
    }
    return Error{fmt::format("window `{}` not found", label)};
}

Status GtkShell::register_global_shortcut(const shell::Shortcut& shortcut, shell::ShortcutHandler handler) {
    // When the config registrar is used, `shortcut_` stays null, and `change_global_shortcut` and
    // `set_extra_shortcut` then refuse or fall back.
    if (config_.register_shortcut) return config_.register_shortcut(shortcut, std::move(handler));
    auto grab = std::make_unique<X11GlobalShortcut>();
    // Only a successful grab is kept, replacing any earlier one.
    if (Status s = grab->grab(shortcut, std::move(handler)); !s) return s;
    shortcut_ = std::move(grab);
    return {};
}

Status GtkShell::change_global_shortcut(const shell::Shortcut& shortcut) {
    // Where the desktop binds the key itself, it is changed there, not here.
    if (config_.register_shortcut || !shortcut_)
        return Error{"On this desktop the shortcut is set in the desktop's keyboard settings: bind a key to "
                     "`orvik-ai --trigger` there"};
    return shortcut_->change(shortcut);
}

Status GtkShell::set_extra_shortcut(std::string_view id, const shell::Shortcut& shortcut, std::function<void()> on_press) {
    // Without an X11 grab, this falls back to the base implementation, and `on_press` is not
    // passed on.
    if (config_.register_shortcut || !shortcut_) return shell::AppHandle::set_extra_shortcut(id, shortcut, nullptr);
    // For an id already grabbed, only the key changes; the first `on_press` stays in place.
    if (auto it = extra_shortcuts_.find(id); it != extra_shortcuts_.end()) return it->second->change(shortcut);
    auto grab = std::make_unique<X11GlobalShortcut>();
    // Only presses call `on_press`; other key states are ignored.
    Status s = grab->grab(shortcut, [on_press = std::move(on_press)](const shell::ShortcutEvent& e) {
        if (e.state == shell::KeyState::Pressed) on_press();
    });
    if (!s) return s;
    extra_shortcuts_.emplace(std::string(id), std::move(grab));
    return {};
}

void GtkShell::release_extra_shortcut(std::string_view id) {
    // Erasing the entry destroys its grab; an unknown id does nothing.
    if (auto it = extra_shortcuts_.find(id); it != extra_shortcuts_.end()) extra_shortcuts_.erase(it);
}

shell::Scheduler::Token GtkShell::schedule(std::chrono::milliseconds delay, std::function<void()> fn) {
    // Tokens count up from 1, one per call.
    const Token token = next_token_++;
    struct Job {
        GtkShell* shell;
        Token token;
        std::function<void()> fn;
    };
    // The GLib source owns the Job: its destroy notify frees it both after the one firing and on
    // removal.
    auto* job = new Job{this, token, std::move(fn)};
    const guint source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
        [](gpointer p) -> gboolean {
            auto* j = static_cast<Job*>(p);
            // Erased before `fn` runs, so a cancel from inside `fn` finds nothing and does not
            // remove the source being dispatched.
            j->shell->timers_.erase(j->token);
            guarded("a timer", j->fn);
            // One-shot: the source is removed once the timer has fired.
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer p) { delete static_cast<Job*>(p); });
    timers_[token] = source;
    return token;
}

void GtkShell::cancel(Token token) {
    auto it = timers_.find(token);
    // Unknown tokens, and those of timers that already fired, are ignored.
    if (it == timers_.end()) return;
    g_source_remove(it->second);
    timers_.erase(it);
}

void GtkShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer p) {
    auto* self = static_cast<GtkShell*>(p);
    unsigned major = 0, minor = 0, micro = 0;
    // Parts missing from the version stay 0: "1.4" gives 1.4.0.
    std::sscanf(self->config_.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    Handle<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
    webkit_application_info_set_name(info.get(), "orvik-ai");
    webkit_application_info_set_version(info.get(), major, minor, micro);
    webkit_automation_session_set_application_info(session, info.get());
    g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkShell::on_automation_create_view), self);
    // The driver owns a program it started: its session's end is the program's.
    g_signal_connect(session, "will-close", G_CALLBACK(+[](WebKitAutomationSession*, gpointer p) {
                         static_cast<GtkShell*>(p)->quit(0);
                     }),
                     self);
}

WebKitWebView* GtkShell::on_automation_create_view(WebKitAutomationSession*, gpointer p) {
    auto* self = static_cast<GtkShell*>(p);
    // The driver asks for a browsing context; it gets the panel's view.
    auto open = self->windows_.open();
    // With no window open, the driver gets null.
    return open.empty() ? nullptr : open.front()->view();
}

}  // namespace orvik::gtk
