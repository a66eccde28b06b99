// Answers to the page's script messages. An answer that is not ready while
// the message handler runs is a PendingScriptReply: it keeps the reply and
// the script context the answer is made in until its one answer is given,
// then lets both go.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "base/gobject_ref.hpp"

namespace orvik::gtk {

// Answers with a string made in the page's script context.
void return_text(WebKitScriptMessageReply* reply, JSCContext* js, const std::string& text);

class PendingScriptReply {
public:
    // Takes references of its own on both.
    PendingScriptReply(WebKitScriptMessageReply* reply, JSCContext* js);
    // Dropped unanswered (a call that ends the process answers nothing), the
    // page's call stays pending: WebKit answers a reply let go of unanswered
    // with undefined, which the page would take for a failed call. The reply
    // is kept for that, never freed.
    ~PendingScriptReply();
    PendingScriptReply(const PendingScriptReply&) = delete;
    PendingScriptReply& operator=(const PendingScriptReply&) = delete;

    // Only the first answer is given; later ones are dropped.
    void return_text(const std::string& text);
    void return_error(const std::string& message);

private:
    void release();

    GRef<JSCContext> js_;
    Handle<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply_;
};

}  // namespace orvik::gtk
