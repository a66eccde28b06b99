/*
 * Checks a call's arguments against the command's ArgSpec list, then runs its body. check() builds
 * the rejection text. dispatch() answers a rejection as an error; otherwise it passes the reply to
 * run_async or replies with run's result.
 */
#include "bridge/command_table.hpp"

#include <fmt/format.h>

namespace orvik {
namespace {

// Any accepts every JSON value, null included.
bool has_type(const Json& v, ArgType t) {
    switch (t) {
        case ArgType::String: return v.is_string();
        case ArgType::Number: return v.is_number();
        case ArgType::Boolean: return v.is_boolean();
        case ArgType::Object: return v.is_object();
        case ArgType::Array: return v.is_array();
        case ArgType::Any: return true;
    }
    return false;
}

const char* type_name(ArgType t) {
    switch (t) {
        case ArgType::String: return "a string";
        case ArgType::Number: return "a number";
        case ArgType::Boolean: return "a boolean";
        case ArgType::Object: return "an object";
        case ArgType::Array: return "an array";
        case ArgType::Any: return "any value";
    }
    return "?";
}

}  // namespace

void CommandTable::add(Command command) {
    std::string name = command.name;
    // A second add under the same name replaces the earlier command. The name is copied first
    // because command is moved in the same call.
    commands_.insert_or_assign(std::move(name), std::move(command));
}

bool CommandTable::has(std::string_view name) const { return commands_.find(name) != commands_.end(); }

std::string CommandTable::check(std::string_view name, const Json& args) const {
    auto it = commands_.find(name);
    if (it == commands_.end()) return fmt::format("command {} not found", name);
    if (!args.is_object()) return fmt::format("invalid args for command {}: expected an object", name);
    for (const ArgSpec& spec : it->second.args) {
        auto a = args.find(spec.name);
        // A null value counts as absent, except for Any, so an optional argument may be sent as
        // null while a required one may not.
        if (a == args.end() || (a->is_null() && spec.type != ArgType::Any)) {
            if (spec.required) return fmt::format("invalid args `{}` for command `{}`: command {} missing required key {}", spec.name, name, name, spec.name);
            continue;
        }
        // For example, width "10" against a Number spec gives "expected a number, found string".
        if (!has_type(*a, spec.type))
            return fmt::format("invalid args `{}` for command `{}`: expected {}, found {}", spec.name, name, type_name(spec.type), a->type_name());
    }
    return {};
}

void CommandTable::dispatch(std::string_view name, const Json& args, CommandContext& ctx, Reply reply) const {
    if (std::string rejection = check(name, args); !rejection.empty()) {
        reply(Error{std::move(rejection)});
        return;
    }
    // check() has just found this name, so find cannot miss here.
    const Command& cmd = commands_.find(name)->second;
    if (cmd.run_async) {
        cmd.run_async(ctx, args, std::move(reply));
    } else {
        reply(cmd.run(ctx, args));
    }
}

}  // namespace orvik
