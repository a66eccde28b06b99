#include "commands/shortcut_commands.hpp"

#include "shell/shortcut_text.hpp"
#include "shell/summon_shortcut_store.hpp"

namespace orvik {

Result<std::string> summon_shortcut(CommandContext& ctx) {
    auto store = ctx.app.store(shell::kShortcutsFile);
    if (!store) return store.take_error();
    auto shortcut = shell::stored_summon_shortcut(**store);
    if (!shortcut) return shortcut.take_error();
    return shell::shortcut_text(*shortcut);
}

Result<std::string> set_summon_shortcut(CommandContext& ctx, const std::string& text) {
    auto shortcut = shell::parse_shortcut(text);
    if (!shortcut) return shortcut.take_error();
    auto store = ctx.app.store(shell::kShortcutsFile);
    if (!store) return store.take_error();
    if (Status s = ctx.app.change_global_shortcut(*shortcut); !s) return s.take_error();
    const std::string written = shell::shortcut_text(*shortcut);
    // The key works from now on; a failed write only loses it at the next start, so say so.
    if (Status s = shell::store_summon_shortcut(**store, *shortcut); !s)
        return Error{written + " works until the program quits, but could not be kept: " + s.error()};
    (void)ctx.app.emit("summon_shortcut_changed", Json{{"shortcut", written}});
    return written;
}

}  // namespace orvik
