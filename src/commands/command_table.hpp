// The commands the pages may call: name → argument checks → typed body.
// The bridge checks presence and JSON type of every argument before a body
// runs, so bodies read their arguments without checking them again.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"

namespace orvik {
struct AppState;
namespace shell {
class AppHandle;
class Window;
}  // namespace shell

enum class ArgType { String, Number, Boolean, Object, Array, Any };

struct ArgSpec {
    std::string name;
    ArgType type;
    bool required = true;
};

struct CommandContext {
    shell::Window& caller;
    shell::AppHandle& app;
    AppState& state;
};

// Called back later when the answer is not ready at once (HTTP, dialogs).
using Reply = std::function<void(Result<Json>)>;

struct Command {
    std::string name;
    std::vector<ArgSpec> args;
    // Synchronous body; exactly one of run / run_async is set.
    std::function<Result<Json>(CommandContext&, const Json& args)> run;
    std::function<void(CommandContext&, const Json& args, Reply reply)> run_async;
};

// The answer of a command that has nothing to say: null, or the failure's text.
inline Result<Json> null_or_error(const Status& s) {
    if (!s) return s.take_error();
    return Json(nullptr);
}

class CommandTable {
public:
    void add(Command command);
    bool has(std::string_view name) const;
    // Checks the arguments, then runs the body; the reply is called exactly once.
    void dispatch(std::string_view name, const Json& args, CommandContext& ctx, Reply reply) const;
    // Rejection text of the bridge's own checks, or empty when the call may run.
    std::string check(std::string_view name, const Json& args) const;

private:
    std::map<std::string, Command, std::less<>> commands_;
};

}  // namespace orvik
