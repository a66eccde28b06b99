#include "shell/gtk/gtk_bridge.hpp"

#include <fmt/format.h>

#include "bridge/bridge_inbox.hpp"
#include "bridge/bridge_message.hpp"
#include "shell/command_context.hpp"
#include "shell/gtk/app_origin.hpp"
#include "shell/gtk/glib_guard.hpp"
#include "shell/gtk/main_loop_jobs.hpp"
#include "shell/gtk/script_reply.hpp"

namespace orvik::gtk {
namespace {

constexpr const char* kHandlerName = "orvik";

// The handler lives only in a script world of its own, and the one script of
// that world is injected into the top frame only. Page scripts and every
// subframe (whatever its origin) run in other worlds, where the handler does
// not exist; a message therefore always comes from the top frame, whose
// origin is the view's URI checked below. The page reaches the relay through
// DOM events on the top document, which a frame of another origin cannot
// touch: a cancelable "orvik-call" (cancelled when taken) and "orvik-reply".
constexpr const char* kBridgeWorld = "orvik-bridge";
// Calls and answers travel as JSON text: neither side turns a large value into
// script objects on the main loop. A call longer than a slice is sent as several
// messages (see BridgeInbox), and a long answer is fetched the same way (see
// BridgeOutbox), so the main loop never handles one long message in one turn.
// A call's slice never ends inside a surrogate pair.
constexpr const char* kRelay = R"js((() => {
  const handler = window.webkit.messageHandlers.orvik;
  const SLICE = 1 << 20;
  const send = (text) => {
    if (text.length <= SLICE) return handler.postMessage(text);
    let at = 0;
    for (;;) {
      let end = Math.min(at + SLICE, text.length);
      if (end < text.length && (text.charCodeAt(end - 1) & 0xfc00) === 0xd800) end -= 1;
      if (end === text.length) return handler.postMessage("=" + text.slice(at));
      handler.postMessage("+" + text.slice(at, end)).catch(() => {});
      at = end;
    }
  };
  const collect = (answer) => {
    if (typeof answer !== "string") throw new Error("the bridge answered something other than JSON text");
    if (answer[0] !== "+") return answer;
    const colon = answer.indexOf(":");
    const ask = "?" + answer.slice(1, colon);
    const parts = [answer.slice(colon + 1)];
    const more = () => handler.postMessage(ask).then((part) => {
      if (typeof part !== "string" || (part[0] !== "+" && part[0] !== "=")) throw new Error("an answer arrived incomplete");
      parts.push(part.slice(1));
      return part[0] === "+" ? more() : parts.join("");
    });
    return more();
  };
  const reply = (detail) => document.dispatchEvent(new CustomEvent("orvik-reply", { detail }));
  const fail = (id, error) => reply(JSON.stringify({ id, error: String((error && error.message) || error) }));
  document.addEventListener("orvik-call", (event) => {
    const text = event.detail;
    if (typeof text !== "string") return;
    let call;
    try { call = JSON.parse(text); } catch { return; }
    if (call === null || typeof call !== "object" || Array.isArray(call)) return;
    event.preventDefault();
    const id = JSON.stringify(call.id === undefined ? null : call.id);
    send(text).then(collect).then(
      (answer) => reply('{"id":' + id + ',"value":' + answer + "}"),
      (error) => fail(call.id, error));
  });
})();)js";

constexpr std::size_t kWriteOnLoopBelow = 256 * 1024;

}  // namespace

GtkBridge::Endpoint& GtkBridge::open_endpoint() {
    auto e = std::make_unique<Endpoint>();
    e->bridge = this;
    e->inbox = std::make_unique<BridgeInbox>(
        run_off_main_loop,
        [this, endpoint = e.get()](Result<BridgeCall> call, Reply reply) {
            deliver(*endpoint, std::move(call), std::move(reply));
        });
    e->content = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    webkit_user_content_manager_register_script_message_handler_with_reply(e->content.get(), kHandlerName,
                                                                           kBridgeWorld);
    Handle<WebKitUserScript, webkit_user_script_unref> relay(
        webkit_user_script_new_for_world(kRelay, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr));
    webkit_user_content_manager_add_script(e->content.get(), relay.get());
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
    // The command table answers its own failures; this catches what escapes before it runs.
    guarded("the bridge", [&] {
        if (!jsc_value_is_string(value)) {
            webkit_script_message_reply_return_error_message(reply, "invalid bridge message: expected {cmd, args}");
            return;
        }
        GCharPtr text(jsc_value_to_string(value));
        endpoint->bridge->handle_message(*endpoint, text ? text.get() : "", reply, jsc_value_get_context(value));
    });
}

void GtkBridge::handle_message(Endpoint& endpoint, std::string message, WebKitScriptMessageReply* reply,
                               JSCContext* js) {
    GtkShellWindow* window = endpoint.window;
    if (!window || window->closed()) {
        webkit_script_message_reply_return_error_message(reply, "window is closed");
        return;
    }
    // Only the app's own page may call in; anything else is not ours to serve.
    // The sender is the top frame (see kBridgeWorld), so the view's URI is its origin.
    if (!on_app_origin(webkit_web_view_get_uri(window->view()))) {
        webkit_script_message_reply_return_error_message(reply, "bridge calls are only accepted from the app origin");
        return;
    }
    // The rest of a long answer, asked for slice by slice.
    if (!message.empty() && message.front() == '?') {
        auto part = endpoint.outbox.next(std::string_view(message).substr(1));
        if (!part) return webkit_script_message_reply_return_error_message(reply, part.error().c_str());
        return return_text(reply, js, *part);
    }
    auto pending = std::make_shared<PendingScriptReply>(reply, js);
    BridgeOutbox& outbox = endpoint.outbox;
    endpoint.inbox->receive(std::move(message), [pending, &outbox](Result<Json> result) {
        if (!result) return pending->return_error(result.error());
        // Writing out a long text is left to a worker too.
        if (result->is_string() && result->get_ref<const std::string&>().size() >= kWriteOnLoopBelow) {
            auto answer = std::make_shared<Json>(std::move(*result));
            auto text = std::make_shared<std::string>();
            run_off_main_loop([answer, text] { *text = answer_json_text(*answer); },
                              [pending, text, &outbox] { pending->return_text(outbox.first(std::move(*text))); });
            return;
        }
        pending->return_text(outbox.first(answer_json_text(*result)));
    });
}

void GtkBridge::deliver(Endpoint& endpoint, Result<BridgeCall> call, Reply reply) {
    if (!call) return reply(call.take_error());
    GtkShellWindow* window = endpoint.window;
    if (!window || window->closed()) return reply(Error{"window is closed"});
    CommandContext ctx{*window, app_};
    dispatch_bridge_call(commands_, std::move(*call), ctx, std::move(reply));
}

}  // namespace orvik::gtk
