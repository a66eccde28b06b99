/*
 * Takes the page's raw message text, checks that it has the `{cmd, args}` shape, and hands the
 * command to the `CommandTable` with a reply wrapped to record that it was called. A command body
 * that throws is logged and answered with an error, but only if it had not answered already.
 * Answers go back to the page as single-line JSON text.
 */
#include "commands/bridge_message.hpp"

#include <memory>

#include "base/json_depth.hpp"
#include "base/stderr_line.hpp"

namespace orvik {

void dispatch_bridge_message(const CommandTable& table, std::string_view json_text, CommandContext& ctx,
                             Reply reply) {
    // The depth check runs before parsing, so text nested too deeply becomes null and is rejected
    // as not an object. Parsing without exceptions marks bad syntax as discarded instead of
    // throwing.
    Json msg = json_nested_deeper_than(json_text) ? Json(nullptr) : Json::parse(json_text, nullptr, false);
    if (msg.is_discarded() || !msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string())
        return reply(Error{"invalid bridge message: expected {cmd, args}"});
    // A missing `args` and an explicit `"args": null` both become an empty object, so commands
    // without arguments accept either form.
    Json args = msg.value("args", Json::object());
    if (args.is_null()) args = Json::object();
    const std::string cmd = msg["cmd"].get<std::string>();
    // A body that throws is answered with an error, unless it had answered already.
    auto answered = std::make_shared<bool>(false);
    // The flag is shared with the wrapper, so it stays readable after dispatch returns or throws.
    Reply once = [answered, reply](Result<Json> r) {
        *answered = true;
        reply(std::move(r));
    };
    try {
        table.dispatch(cmd, args, ctx, once);
    } catch (const std::exception& e) {
        stderr_line("Internal error in command " + cmd + ": ", e.what());
        // A body that threw after replying is still logged, but the page gets no second answer.
        if (!*answered) reply(Error{"internal error in command " + cmd + ": " + e.what()});
    }
}

std::string answer_json_text(const Json& answer) {
    // Invalid UTF-8 in strings is replaced instead of making the dump throw; -1 gives one line
    // with no indentation.
    return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace orvik
