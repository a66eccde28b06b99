/*
 * Asks a yes/no question in a modal, parentless dialog that stays above other windows and is
 * centred on screen. The reply moves to the heap so that the response handler can call it once,
 * free it, and then destroy the dialog.
 */
#include "shell/gtk/gtk_dialog.hpp"

#include "shell/gtk/glib_guard.hpp"

#include <gtk/gtk.h>

namespace orvik::gtk {

void confirm_dialog(const std::string& title, const std::string& message, Reply reply) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, "%s",
                                               title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    // The response handler owns and deletes this; any response other than YES, including closing
    // the dialog, answers false.
    auto* held = new Reply(std::move(reply));
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer p) {
                         auto* r = static_cast<Reply*>(p);
                         guarded("the dialog answer", [&] { (*r)(Json(response == GTK_RESPONSE_YES)); });
                         delete r;
                         gtk_widget_destroy(GTK_WIDGET(d));
                     }),
                     held);
    gtk_widget_show_all(dialog);
}

}  // namespace orvik::gtk
