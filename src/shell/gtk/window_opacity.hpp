// A see-through window needs a compositing manager: without one its
// transparent pixels show black. While the screen is not composited the web
// view is kept opaque, and its page is told through the class "opaque" on the
// document element, so that it fills the window and draws square corners.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/handle.hpp"

namespace orvik::gtk {

class WindowOpacity {
public:
    // `transparent`: the window is see-through where its page draws nothing.
    WindowOpacity(GtkWindow* window, WebKitWebView* view, WebKitUserContentManager* content, bool transparent);
    ~WindowOpacity();
    WindowOpacity(const WindowOpacity&) = delete;
    WindowOpacity& operator=(const WindowOpacity&) = delete;

    bool composited() const { return composited_; }

private:
    static void on_composited_changed(GdkScreen*, gpointer self);
    void apply(bool composited);

    GdkScreen* screen_;
    WebKitWebView* view_;
    WebKitUserContentManager* content_;
    bool transparent_;
    bool composited_ = true;
    using UserScript = Handle<WebKitUserScript, webkit_user_script_unref>;
    UserScript script_;
    gulong handler_ = 0;
};

}  // namespace orvik::gtk
