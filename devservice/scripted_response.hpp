// A response given by a test: status, headers, body or timed chunks, or a
// dropped connection.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"

namespace orvik::devservice {

struct ScriptStep {
    enum class Kind { Bytes, Delay, Wait };
    Kind kind = Kind::Bytes;
    std::string bytes;  // Bytes
    int delay_ms = 0;   // Delay
    std::string gate;   // Wait: until a test releases this gate
};

struct ScriptedResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string content_type = "text/plain; charset=utf-8";
    std::optional<std::string> body;               // sent with a length
    std::optional<std::vector<ScriptStep>> steps;  // sent chunked, one chunk per Bytes step
    int delay_ms = 0;                              // before each chunk
    int head_delay_ms = 0;
    std::optional<std::string> head_wait;  // gate to wait for before the head
    bool cut = false;     // end the chunked body without its last chunk (a broken stream)
    bool drop = false;    // close the connection without answering
    bool repeat = false;  // stays at the front of its queue
    bool usual = false;   // after the head's wait and delay the route answers as usual
};

// {"status", "headers", "content_type", "json" | "body" | "body_base64" | "chunks",
//  "chunk_size", "delay_ms", "head_delay_ms", "head_wait", "cut", "drop", "repeat", "usual"};
// a chunk is a string, {"base64"}, {"delay_ms"} or {"wait": gate}.
Result<ScriptedResponse> parse_scripted_response(const Json& spec);

}  // namespace orvik::devservice
