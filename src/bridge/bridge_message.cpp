/*
 * Turns page text into a BridgeCall and runs it through the command table. A body that throws
 * still gets exactly one reply.
 */
#include "bridge/bridge_message.hpp"

#include <memory>

#include "base/json_depth.hpp"
#include "base/stderr_line.hpp"

namespace orvik {

Result<BridgeCall> parse_bridge_call(std::string_view json_text) {
    // Depth is checked before parsing. Text that is too deep becomes null and fails the object
    // test below, just like text that does not parse, which yields a discarded value instead of
    // throwing.
    Json msg = json_nested_deeper_than(json_text) ? Json(nullptr) : Json::parse(json_text, nullptr, false);
    if (msg.is_discarded() || !msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string())
        return Error{"invalid bridge message: expected {cmd, args}"};
    BridgeCall call{msg["cmd"].get<std::string>(), Json::object()};
    // A missing or null args becomes an empty object, so the table's object check passes for
    // commands that take no arguments.
    if (auto args = msg.find("args"); args != msg.end() && !args->is_null()) call.args = std::move(*args);
    return call;
}

void dispatch_bridge_call(const CommandTable& table, BridgeCall call, CommandContext& ctx, Reply reply) {
    // A body that throws is answered with an error, unless it had answered already.
    auto answered = std::make_shared<bool>(false);
    // once records that the body answered, so the catch below never answers a second time.
    Reply once = [answered, reply](Result<Json> r) {
        *answered = true;
        reply(std::move(r));
    };
    try {
        table.dispatch(call.cmd, call.args, ctx, once);
    } catch (const std::exception& e) {
        stderr_line("Internal error in command " + call.cmd + ": ", e.what());
        if (!*answered) reply(Error{"internal error in command " + call.cmd + ": " + e.what()});
    }
}

std::string answer_json_text(const Json& answer) {
    // -1 prints compactly. replace swaps invalid UTF-8 for U+FFFD instead of throwing.
    return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace orvik
