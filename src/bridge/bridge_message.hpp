// One message from a page: JSON text `{cmd, args}` checked and run through the
// command table. Any bytes at all may arrive here; the answer is always a reply.
#pragma once

#include <string>
#include <string_view>

#include "bridge/command_table.hpp"

namespace orvik {

struct BridgeCall {
    std::string cmd;
    Json args;
};

// Parses `json_text` and refuses what is not `{cmd: string, args?: object}` or
// nests too deep. Touches nothing shared, so it may run on any thread.
Result<BridgeCall> parse_bridge_call(std::string_view json_text);

// Runs a parsed call; `reply` is called exactly once, now or later.
void dispatch_bridge_call(const CommandTable& table, BridgeCall call, CommandContext& ctx, Reply reply);

// A command's answer as JSON text for the page; text that is not UTF-8 is repaired
// (U+FFFD) rather than failing.
std::string answer_json_text(const Json& answer);

}  // namespace orvik
