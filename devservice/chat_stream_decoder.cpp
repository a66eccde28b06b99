/*
 * Decodes a server-sent-events chat stream that may arrive split at any byte. feed appends to
 * pending_, hands each complete line, with any CR removed, to take_line and keeps the unfinished
 * tail. take_line gathers data lines, and a blank line makes dispatch parse the event and append
 * choices[0].delta.content to the output. "[DONE]" sets done_, after which feed and finish return
 * nothing. finish treats a leftover tail as a last line and dispatches any unfinished event.
 */
#include "chat_stream_decoder.hpp"

#include "base/json.hpp"
#include "chat_response.hpp"
#include "utf8_repair.hpp"

namespace orvik::devservice {

ChatStreamDecoder::Output ChatStreamDecoder::feed(std::string_view bytes) {
    Output out;
    if (done_) return out;
    pending_.append(bytes);
    std::size_t start = 0;
    // For example, feed("data: a\n\nda") handles "data: a" and the blank line, then keeps "da" for
    // the next call.
    for (std::size_t nl; !done_ && (nl = pending_.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string_view line(pending_.data() + start, nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        take_line(line, out);
    }
    // After [DONE] the whole buffer is dropped, since later lines are never read.
    pending_.erase(0, done_ ? pending_.size() : start);
    return out;
}

ChatStreamDecoder::Output ChatStreamDecoder::finish() {
    Output out;
    if (done_) return out;
    if (!pending_.empty()) {
        std::string last = std::move(pending_);
        pending_.clear();
        if (!last.empty() && last.back() == '\r') last.pop_back();
        take_line(last, out);
    }
    if (!done_) dispatch(out);
    return out;
}

void ChatStreamDecoder::take_line(std::string_view line, Output& out) {
    if (line.empty()) {
        dispatch(out);
        return;
    }
    if (line.front() == ':') return;  // comment (keep-alive)
    // Without a colon the whole line is the field name, so a bare "data" line adds an empty value.
    std::string_view field = line.substr(0, line.find(':'));
    if (field != "data") return;  // event:, id:, retry: carry nothing here
    std::string_view value = field.size() < line.size() ? line.substr(field.size() + 1) : std::string_view();
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    // Several data lines of one event are joined with newlines.
    if (has_data_) data_ += '\n';
    data_.append(value);
    has_data_ = true;
}

void ChatStreamDecoder::dispatch(Output& out) {
    if (!has_data_) return;
    std::string data = std::move(data_);
    data_.clear();
    has_data_ = false;

    if (data == "[DONE]") {
        done_ = true;
        return;
    }
    RepairedJson repaired = repair_json_text(data);
    Json event = Json::parse(repaired.text, nullptr, false);
    // An unparseable event is counted and skipped rather than ending the stream.
    if (event.is_discarded() || !event.is_object()) {
        ++out.unreadable_events;
        return;
    }
    if (event.contains("error")) {
        // An error event sets the output's error and adds no text; a later error in the same chunk
        // replaces it.
        out.error = error_text_of(event);
        return;
    }
    if (!event.contains("choices") || !event["choices"].is_array() || event["choices"].empty()) return;
    const Json& choice = event["choices"][0];
    if (!choice.is_object() || !choice.contains("delta") || !choice["delta"].is_object()) return;
    const Json& delta = choice["delta"];
    if (!delta.contains("content") || !delta["content"].is_string()) return;
    const auto& text = delta["content"].get_ref<const std::string&>();
    out.text += repaired.carries_bytes ? restore_carried_bytes(text) : text;
}

}  // namespace orvik::devservice
