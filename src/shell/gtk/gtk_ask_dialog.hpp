// A message dialog with two buttons of the page's choosing, modal to the
// window that asked for it.
#pragma once

#include <gtk/gtk.h>

#include "bridge/reply.hpp"
#include "shell/dialog_request.hpp"

namespace orvik::gtk {

// Replies true for the OK button, false for Cancel, Escape or closing the dialog.
void ask_dialog(GtkWindow* parent, const shell::DialogRequest& request, Reply reply);

}  // namespace orvik::gtk
