// Reads a chat-completions event stream (server-sent events) fed in pieces of
// any size and yields the answer text of each "choices[0].delta.content".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvik::devservice {

class ChatStreamDecoder {
public:
    struct Output {
        std::string text;                  // answer bytes decoded from this piece
        std::optional<std::string> error;  // an error event from the server
        int unreadable_events = 0;
    };

    Output feed(std::string_view bytes);
    // End of the body: an event without its closing blank line still counts.
    Output finish();
    // "data: [DONE]" was seen; nothing after it is read.
    bool done() const { return done_; }

private:
    void take_line(std::string_view line, Output& out);
    void dispatch(Output& out);

    std::string pending_;  // bytes after the last line break
    std::string data_;     // data lines of the event being read
    bool has_data_ = false;
    bool done_ = false;
};

}  // namespace orvik::devservice
