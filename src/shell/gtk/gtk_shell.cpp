#include "shell/gtk/gtk_shell.hpp"

#include <glib-unix.h>
#include <libsoup/soup.h>

#include <csignal>
#include <cstring>

#include <fmt/format.h>

#include "commands/bridge_message.hpp"
#include "shell/gtk/glib_guard.hpp"
#include "base/stderr_line.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/x11_global_shortcut.hpp"
#include "shell/log.hpp"

namespace orvik::gtk {
namespace {

constexpr const char* kScheme = "orvik";
constexpr const char* kOrigin = "orvik://app";
constexpr const char* kEntryPage = "orvik://app/index.html";
constexpr const char* kHandlerName = "orvik";

constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "font-src 'self' data:; connect-src 'self'; frame-src 'none'; child-src 'none'; object-src 'none'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

bool on_app_origin(const char* uri) {
    if (!uri) return false;
    const size_t n = std::strlen(kOrigin);
    return std::strncmp(uri, kOrigin, n) == 0 && (uri[n] == '/' || uri[n] == '\0');
}

}  // namespace

struct GtkShell::Entry {
    GtkShell* shell;
    std::unique_ptr<GtkShellWindow> window;
    GObjectPtr<WebKitUserContentManager> content;
};

GtkShell::GtkShell(ShellConfig config, AppState& state, const CommandTable& commands)
    : config_(std::move(config)), state_(state), commands_(commands) {}

GtkShell::~GtkShell() {
    shortcut_.reset();
    for (auto& [token, source] : timers_) g_source_remove(source);
    windows_.clear();
    if (context_) g_object_unref(context_);
    if (loop_) g_main_loop_unref(loop_);
}

void GtkShell::setup_context() {
    context_ = webkit_web_context_new();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
    webkit_web_context_register_uri_scheme(context_, kScheme, &GtkShell::on_scheme_request, this, nullptr);
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
#ifdef ORVIK_AUTOMATION
    if (config_.automation) {
        webkit_web_context_set_automation_allowed(context_, TRUE);
        g_signal_connect(context_, "automation-started", G_CALLBACK(&GtkShell::on_automation_started), this);
    }
#endif
}

void GtkShell::create_windows() {
    WebKitWebView* first = nullptr;
    for (const WindowSpec& spec : kWindowSet) {
        auto entry = std::make_unique<Entry>();
        entry->shell = this;
        entry->content.reset(webkit_user_content_manager_new());
        webkit_user_content_manager_register_script_message_handler_with_reply(entry->content.get(), kHandlerName,
                                                                               nullptr);
        g_signal_connect(entry->content.get(), fmt::format("script-message-with-reply-received::{}", kHandlerName).c_str(),
                         G_CALLBACK(&GtkShell::on_script_message), entry.get());
        entry->window = std::make_unique<GtkShellWindow>(spec, context_, first, entry->content.get(),
                                                         config_.automation);
        WebKitWebView* view = entry->window->view();
        WebKitSettings* settings = webkit_web_view_get_settings(view);
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        // Without a compositing manager the panel's backdrop blur has nothing
        // of the desktop to blur, and compositing costs the web process ~60 MB.
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        // Only our own page runs here; it must be able to put an answer on the
        // clipboard when inserting it failed, seconds after the key press.
        webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
        webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
        g_signal_connect(view, "decide-policy", G_CALLBACK(&GtkShell::on_decide_policy), this);
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer p) {
                             if (e != WEBKIT_LOAD_FINISHED) return;
                             auto* entry = static_cast<Entry*>(p);
                             const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - entry->shell->started_)
                                                 .count();
                             shell::log(shell::LogLevel::Info, "shell",
                                        fmt::format("page loaded in window `{}` {} ms after start",
                                                    entry->window->label(), ms));
                         }),
                         entry.get());
        if (!first) first = view;
        webkit_web_view_load_uri(view, kEntryPage);
        windows_.push_back(std::move(entry));
    }
}

int GtkShell::run(const std::function<Status(GtkShell&)>& startup_hook) {
    setup_context();
    loop_ = g_main_loop_new(nullptr, FALSE);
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
                s->shell->create_windows();
                if (Status st = (*s->hook)(*s->shell); !st) {
                    stderr_line("Fatal: the program cannot start: ", st.error());
                    return false;
                }
                return true;
            });
            if (!started) s->shell->quit(1);
            return G_SOURCE_REMOVE;
        },
        &start, nullptr);
    // A polite stop (logout, kill) still writes pending settings.
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        g_unix_signal_add(sig, [](gpointer p) -> gboolean {
            static_cast<GtkShell*>(p)->quit(0);
            return G_SOURCE_REMOVE;
        }, this);
    g_main_loop_run(loop_);
    flush_stores();
    return exit_code_;
}

void GtkShell::quit(int code) {
    exit_code_ = code;
    if (loop_) g_main_loop_quit(loop_);
}

void GtkShell::flush_stores() {
    for (auto& [name, store] : stores_) store->flush();
}

shell::Window* GtkShell::window(std::string_view label) {
    for (auto& e : windows_)
        if (e->window->label() == label && !e->window->closed()) return e->window.get();
    return nullptr;
}

Status GtkShell::emit(std::string_view event, const Json& payload) {
    for (auto& e : windows_)
        if (!e->window->closed()) emit_to(*e->window, event, payload);
    return {};
}

void GtkShell::emit_to(shell::Window& target, std::string_view event, const Json& payload) {
    auto& w = static_cast<GtkShellWindow&>(target);
    if (w.closed()) return;
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&args, "{sv}", "name", g_variant_new_string(std::string(event).c_str()));
    g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(answer_json_text(payload).c_str()));
    // Arguments travel as values, so no payload text is ever spliced into script source.
    webkit_web_view_call_async_javascript_function(
        w.view(), "if (window.__orvik) window.__orvik.dispatch(name, JSON.parse(payload));", -1,
        g_variant_builder_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
}

Result<std::shared_ptr<shell::Store>> GtkShell::store(std::string_view file_name) {
    if (file_name.empty() || file_name.find('/') != std::string_view::npos || file_name == "." || file_name == "..")
        return Error{fmt::format("invalid store name `{}`", file_name)};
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
    for (auto& e : windows_)
        if (e->window->label() == label) {
            e->window->set_event_handler(std::move(handler));
            return {};
        }
    return Error{fmt::format("window `{}` not found", label)};
}

Status GtkShell::register_global_shortcut(const shell::Shortcut& shortcut, shell::ShortcutHandler handler) {
    auto grab = std::make_unique<X11GlobalShortcut>();
    if (Status s = grab->grab(shortcut, std::move(handler)); !s) return s;
    shortcut_ = std::move(grab);
    return {};
}

shell::Scheduler::Token GtkShell::schedule(std::chrono::milliseconds delay, std::function<void()> fn) {
    const Token token = next_token_++;
    struct Job {
        GtkShell* shell;
        Token token;
        std::function<void()> fn;
    };
    auto* job = new Job{this, token, std::move(fn)};
    const guint source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
        [](gpointer p) -> gboolean {
            auto* j = static_cast<Job*>(p);
            j->shell->timers_.erase(j->token);
            guarded("a timer", j->fn);
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer p) { delete static_cast<Job*>(p); });
    timers_[token] = source;
    return token;
}

void GtkShell::cancel(Token token) {
    auto it = timers_.find(token);
    if (it == timers_.end()) return;
    g_source_remove(it->second);
    timers_.erase(it);
}

void GtkShell::on_scheme_request(WebKitURISchemeRequest* request, gpointer p) {
    auto* self = static_cast<GtkShell*>(p);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const shell::EmbeddedAsset* asset = nullptr;
    if (on_app_origin(uri)) {
        std::string path = webkit_uri_scheme_request_get_path(request);
        if (auto q = path.find_first_of("?#"); q != std::string::npos) path.resize(q);
        asset = shell::find_asset(self->config_.assets, path);
    }
    if (!asset) {
        GErrorPtr err(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri ? uri : ""));
        webkit_uri_scheme_request_finish_error(request, err.get());
        return;
    }
    auto bytes = shell::decompress_asset(*asset);
    if (!bytes) {
        GErrorPtr err(g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "%s", bytes.error().c_str()));
        webkit_uri_scheme_request_finish_error(request, err.get());
        return;
    }
    auto* data = new std::string(std::move(*bytes));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_data(
        data->data(), static_cast<gssize>(data->size()), [](gpointer) {}));
    g_object_set_data_full(G_OBJECT(stream.get()), "orvik-bytes", data, [](gpointer d) { delete static_cast<std::string*>(d); });
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(data->size())));
    webkit_uri_scheme_response_set_content_type(response.get(), asset->mime);
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
    // Headers set here replace the response's own: without Content-Type among
    // them, nosniff makes WebKit refuse the style sheet.
    soup_message_headers_append(headers, "Content-Type", asset->mime);
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean GtkShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* req = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(req);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && on_app_origin(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Leaving the app origin is refused; web links the user clicked open in the browser.
    if (uri && webkit_navigation_action_is_user_gesture(action) &&
        (g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "mailto:"))) {
        const char* argv[] = {"xdg-open", uri, nullptr};
        GErrorPtr err;
        GError* raw = nullptr;
        if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &raw)) {
            err.reset(raw);
            stderr_line("Failed to open link: ", err->message);
        }
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void GtkShell::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                 gpointer p) {
    auto* entry = static_cast<Entry*>(p);
    GCharPtr json(jsc_value_to_json(value, 0));
    // The command table answers its own failures; this catches what escapes before it runs.
    guarded("the bridge", [&] {
        entry->shell->handle_message(*entry, json ? json.get() : "", reply, jsc_value_get_context(value));
    });
}

void GtkShell::handle_message(Entry& entry, const std::string& json_text, WebKitScriptMessageReply* reply,
                              JSCContext* js) {
    if (entry.window->closed()) {
        webkit_script_message_reply_return_error_message(reply, "window is closed");
        return;
    }
    // Only the app's own page may call in; anything else is not ours to serve.
    if (!on_app_origin(webkit_web_view_get_uri(entry.window->view()))) {
        webkit_script_message_reply_return_error_message(reply, "bridge calls are only accepted from the app origin");
        return;
    }
    webkit_script_message_reply_ref(reply);
    g_object_ref(js);
    CommandContext ctx{*entry.window, *this, state_};
    dispatch_bridge_message(commands_, json_text, ctx, [reply, js](Result<Json> result) {
        if (result) {
            const std::string text = answer_json_text(*result);
            GObjectPtr<JSCValue> v(jsc_value_new_from_json(js, text.c_str()));
            webkit_script_message_reply_return_value(reply, v.get());
        } else {
            webkit_script_message_reply_return_error_message(reply, result.error().c_str());
        }
        webkit_script_message_reply_unref(reply);
        g_object_unref(js);
    });
}

void GtkShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "orvik-ai");
    webkit_application_info_set_version(info, 0, 1, 4);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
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
    for (auto& e : self->windows_)
        if (!e->window->closed()) return e->window->view();
    return nullptr;
}

}  // namespace orvik::gtk
