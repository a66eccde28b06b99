/*
 * Shows a modal GTK message dialog with two buttons and answers through a Reply callback. The
 * answer is true for the OK button and false for cancel or any other response, such as closing the
 * window. The Reply is moved to the heap for the signal and deleted in the response handler, which
 * also destroys the dialog.
 */
#include "shell/gtk/gtk_ask_dialog.hpp"

#include <exception>

#include "base/stderr_line.hpp"

namespace orvik::gtk {
namespace {

GtkMessageType message_type(shell::DialogKind kind) {
    switch (kind) {
        case shell::DialogKind::Warning: return GTK_MESSAGE_WARNING;
        case shell::DialogKind::Error: return GTK_MESSAGE_ERROR;
        // Info, and any value outside the listed kinds, gives an information dialog.
        case shell::DialogKind::Info: break;
    }
    return GTK_MESSAGE_INFO;
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* reply = static_cast<Reply*>(data);
    try {
        (*reply)(Json(response == GTK_RESPONSE_ACCEPT));
    } catch (const std::exception& e) {
        stderr_line("Dialog answer failed: ", e.what());
    }
    // The Reply is freed even when it threw, and the dialog goes with it, so no second response
    // reaches a freed callback.
    delete reply;
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

void ask_dialog(GtkWindow* parent, const shell::DialogRequest& request, Reply reply) {
    GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               message_type(request.kind), GTK_BUTTONS_NONE, "%s", request.title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", request.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.cancel_label.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.ok_label.c_str(), GTK_RESPONSE_ACCEPT);
    // Pressing Enter activates the OK button.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    // The panel floats above other windows; its dialog must not open behind it.
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Reply(std::move(reply)));
    gtk_widget_show_all(dialog);
}

}  // namespace orvik::gtk
