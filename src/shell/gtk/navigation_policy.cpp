/*
 * Connects a decide-policy handler that lets a navigation action go ahead only when its URI is on
 * the app origin, and refuses every other navigation or new-window request. Before refusing, it
 * opens a link the user clicked with xdg-open, if shell::openable_url accepts it.
 */
#include "shell/gtk/navigation_policy.hpp"

#include "base/spawn.hpp"
#include "base/stderr_line.hpp"
#include "shell/gtk/app_origin.hpp"
#include "shell/url_policy.hpp"

namespace orvik::gtk {
namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    // Returning FALSE leaves response decisions to WebKit's default handling.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* req = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(req);
    // Only plain navigation actions may proceed; a new-window action, even to the app origin,
    // falls through to the browser check and is ignored.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && on_app_origin(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Leaving the app origin is refused; web links the user clicked open in the browser.
    if (uri && webkit_navigation_action_is_user_gesture(action) && shell::openable_url(uri)) {
        if (Status s = spawn_detached({"xdg-open", uri}); !s) stderr_line("Failed to open link: ", s.error());
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace

void apply_navigation_policy(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(&on_decide_policy), nullptr);
}

}  // namespace orvik::gtk
