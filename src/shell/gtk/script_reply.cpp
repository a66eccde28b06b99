/*
 * Answers a script message with a string made in the page's JS context or with an error message.
 * PendingScriptReply holds its own references until the first answer; release then drops both, so
 * any later answer returns early.
 */
#include "shell/gtk/script_reply.hpp"

namespace orvik::gtk {

void return_text(WebKitScriptMessageReply* reply, JSCContext* js, const std::string& text) {
    auto value = GRef<JSCValue>::adopt(jsc_value_new_string(js, text.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
}

PendingScriptReply::PendingScriptReply(WebKitScriptMessageReply* reply, JSCContext* js)
    : js_(GRef<JSCContext>::share(js)), reply_(webkit_script_message_reply_ref(reply)) {}

PendingScriptReply::~PendingScriptReply() {
    reply_.release();
}

void PendingScriptReply::return_text(const std::string& text) {
    if (!reply_) return;
    gtk::return_text(reply_.get(), js_.get(), text);
    release();
}

void PendingScriptReply::return_error(const std::string& message) {
    if (!reply_) return;
    webkit_script_message_reply_return_error_message(reply_.get(), message.c_str());
    release();
}

void PendingScriptReply::release() {
    // Emptying reply_ is what turns later return_text and return_error calls into no-ops.
    reply_ = {};
    js_ = {};
}

}  // namespace orvik::gtk
