#include "shell/gtk/gtk_bridge.hpp"

#include <fmt/format.h>

#include "commands/bridge_message.hpp"
#include "shell/gtk/app_origin.hpp"
#include "shell/gtk/glib_guard.hpp"

namespace orvik::gtk {
namespace {

constexpr const char* kHandlerName = "orvik";

}  // namespace

GtkBridge::Endpoint& GtkBridge::open_endpoint() {
    auto e = std::make_unique<Endpoint>();
    e->bridge = this;
    e->content = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    webkit_user_content_manager_register_script_message_handler_with_reply(e->content.get(), kHandlerName, nullptr);
    g_signal_connect(e->content.get(), fmt::format("script-message-with-reply-received::{}", kHandlerName).c_str(),
                     G_CALLBACK(&GtkBridge::on_script_message), e.get());
    endpoints_.push_back(std::move(e));
    return *endpoints_.back();
}

WebKitUserContentManager* GtkBridge::content_manager(Endpoint& endpoint) { return endpoint.content.get(); }

void GtkBridge::bind(Endpoint& endpoint, GtkShellWindow& window) { endpoint.window = &window; }

void GtkBridge::send_event(GtkShellWindow& w, std::string_view event, const Json& payload) {
    if (w.closed()) return;
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&args, "{sv}", "name", g_variant_new_string(std::string(event).c_str()));
    g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(answer_json_text(payload).c_str()));
    webkit_web_view_call_async_javascript_function(
        w.view(), "if (window.__orvik) window.__orvik.dispatch(name, JSON.parse(payload));", -1,
        g_variant_builder_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkBridge::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer p) {
    auto* endpoint = static_cast<Endpoint*>(p);
    GCharPtr json(jsc_value_to_json(value, 0));
    // The command table answers its own failures; this catches what escapes before it runs.
    guarded("the bridge", [&] {
        endpoint->bridge->handle_message(*endpoint, json ? json.get() : "", reply, jsc_value_get_context(value));
    });
}

void GtkBridge::handle_message(Endpoint& endpoint, const std::string& json_text, WebKitScriptMessageReply* reply,
                               JSCContext* js) {
    GtkShellWindow* window = endpoint.window;
    if (!window || window->closed()) {
        webkit_script_message_reply_return_error_message(reply, "window is closed");
        return;
    }
    // Only the app's own page may call in; anything else is not ours to serve.
    if (!on_app_origin(webkit_web_view_get_uri(window->view()))) {
        webkit_script_message_reply_return_error_message(reply, "bridge calls are only accepted from the app origin");
        return;
    }
    webkit_script_message_reply_ref(reply);
    g_object_ref(js);
    CommandContext ctx{*window, app_};
    dispatch_bridge_message(commands_, json_text, ctx, [reply, js](Result<Json> result) {
        if (result) {
            const std::string text = answer_json_text(*result);
            auto v = GRef<JSCValue>::adopt(jsc_value_new_from_json(js, text.c_str()));
            webkit_script_message_reply_return_value(reply, v.get());
        } else {
            webkit_script_message_reply_return_error_message(reply, result.error().c_str());
        }
        webkit_script_message_reply_unref(reply);
        g_object_unref(js);
    });
}

}  // namespace orvik::gtk
