// The command bridge: messages in from each page (only from the top frame,
// only on the app origin), checked and dispatched to the command table, replies out;
// events out to a page. Each window's view gets a content manager of its own,
// so the handler that receives a message knows the calling window.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/gobject_ref.hpp"
#include "base/json.hpp"
#include "bridge/bridge_inbox.hpp"
#include "bridge/bridge_outbox.hpp"
#include "bridge/command_table.hpp"
#include "shell/app_handle.hpp"
#include "shell/gtk/gtk_shell_window.hpp"

namespace orvik::gtk {

class GtkBridge {
public:
    GtkBridge(const CommandTable& commands, shell::AppHandle& app) : commands_(commands), app_(app) {}
    GtkBridge(const GtkBridge&) = delete;

    // A content manager with the bridge's message handler, for the view of
    // the window that `bind` names later.
    struct Endpoint;
    Endpoint& open_endpoint();
    static WebKitUserContentManager* content_manager(Endpoint& endpoint);
    static void bind(Endpoint& endpoint, GtkShellWindow& window);

    // Delivers an event to one window's page; arguments travel as values,
    // never spliced into script source.
    static void send_event(GtkShellWindow& window, std::string_view event, const Json& payload);

private:
    static void on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer endpoint);
    void handle_message(Endpoint& endpoint, std::string message, WebKitScriptMessageReply* reply, JSCContext* js);
    void deliver(Endpoint& endpoint, Result<BridgeCall> call, Reply reply);

    const CommandTable& commands_;
    shell::AppHandle& app_;
    std::vector<std::unique_ptr<Endpoint>> endpoints_;
};

struct GtkBridge::Endpoint {
    GtkBridge* bridge = nullptr;
    GtkShellWindow* window = nullptr;
    GRef<WebKitUserContentManager> content;
    std::unique_ptr<BridgeInbox> inbox;
    BridgeOutbox outbox;
};

}  // namespace orvik::gtk
