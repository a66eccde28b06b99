/*
 * Implements the checks made before a page's facility command reaches the desktop through
 * `AppFacilities` or the app's store. Store reads and writes go through the store's async calls
 * and answer through the reply when the store does. Opening an address must pass four checks in
 * turn: the scheme, a click or key press within `kOpenerGrace` (in the calling window or on the
 * tray menu), and, once the store answers, that the address does not carry the stored credential.
 * Shortcut changes also need recent input, exit codes and dialog kinds are checked, and broadcasts
 * are limited to `kPageEvents`.
 */
#include "commands/app_facilities.hpp"

#include <array>
#include <string_view>

#include "base/int_range.hpp"
#include "shell/json_file_store.hpp"
#include "shell/store.hpp"
#include "shell/url_policy.hpp"

namespace orvik {
namespace {

// The only events a page may send to every window: anything else could pose
// as the native layer (a forged app_focused, theme_preference_changed, ...).
constexpr std::array<std::string_view, 2> kPageEvents = {"request_logout", "account_changed"};

// An absent kind means Info. Matching is exact and case-sensitive, so "Info" is rejected with an
// error quoting the text given.
Result<shell::DialogKind> dialog_kind(const std::optional<std::string>& given) {
    if (!given) return shell::DialogKind::Info;
    const std::string& kind = *given;
    if (kind == "info") return shell::DialogKind::Info;
    if (kind == "warning") return shell::DialogKind::Warning;
    if (kind == "error") return shell::DialogKind::Error;
    return Error{"unknown dialog kind `" + kind + "`"};
}

}  // namespace

// A key that was never set answers null rather than an error: the store hands back an empty
// optional, and `value_or` turns it into `Json(nullptr)`. A store that cannot be opened is
// answered at once.
void store_get(CommandContext& ctx, std::string key, Reply reply) {
    auto store = ctx.app.store("store.json");
    if (!store) return reply(store.take_error());
    (*store)->get_async(key, [reply = std::move(reply)](Result<std::optional<Json>> v) {
        if (!v) return reply(v.take_error());
        reply(v->value_or(Json(nullptr)));
    });
}

// Answers null once the store reports the write done, or the write's error text; nothing is
// answered before the store calls back.
void store_set(CommandContext& ctx, std::string key, Json value, Reply reply) {
    auto store = ctx.app.store("store.json");
    if (!store) return reply(store.take_error());
    (*store)->set_async(key, std::move(value), [reply = std::move(reply)](Status s) {
        if (!s) return reply(s.take_error());
        reply(Json(nullptr));
    });
}

void open_url(const AppFacilities& app, CommandContext& ctx, std::string url, Reply reply) {
    if (!shell::openable_url(url)) return reply(Error{"only http, https and mailto addresses can be opened"});
    // From here on the rewritten address is the one checked against the credential and handed to
    // the opener.
    url = shell::with_safe_mailto_fields(url);
    const auto now = std::chrono::steady_clock::now();
    // For example, input 3 s ago passes (3 ≤ 10), while input 12 s ago passes only through a tray
    // click within 10 s. Without a `last_tray_click` facility, only the calling window's input
    // counts.
    const bool user_acted = now - ctx.caller.last_user_input() <= kOpenerGrace ||
                            (app.last_tray_click && now - app.last_tray_click() <= kOpenerGrace);
    if (!user_acted) return reply(Error{"an address opens only right after a click or key press"});
    auto store = ctx.app.store("store.json");
    if (!store) return reply(store.take_error());
    // The credential is read where it lives (the credential store): an address
    // carrying it would hand the user's sign-in to whoever serves that address.
    (*store)->get_async(std::string(shell::kCredentialKey), [opener = app.open_url, url = std::move(url),
                                                      reply = std::move(reply)](Result<std::optional<Json>> v) {
        if (!v) return reply(v.take_error());
        // When no credential is stored, or it is not a string, this check is skipped and the
        // address opens.
        if (*v && (*v)->is_string() && shell::url_carries_credential(url, (*v)->get<std::string>()))
            return reply(Error{"an address that carries the sign-in credential is never opened"});
        reply(null_or_error(opener(url)));
    });
}

// The missing facility is reported before the timing check, so such a desktop gets that error
// whenever it is asked. Unlike `open_url`, a tray click does not count as the user's action here.
Status add_summon_shortcut(const AppFacilities& app, CommandContext& ctx) {
    if (!app.add_summon_shortcut) return Error{"this desktop has no shortcut settings the program can add to"};
    if (std::chrono::steady_clock::now() - ctx.caller.last_user_input() > kOpenerGrace)
        return Error{"a shortcut is added only right after a click or key press"};
    return app.add_summon_shortcut();
}

Status remove_summon_shortcut(const AppFacilities& app, CommandContext& ctx) {
    if (!app.remove_summon_shortcut) return Error{"this desktop has no shortcut settings the program can remove from"};
    if (std::chrono::steady_clock::now() - ctx.caller.last_user_input() > kOpenerGrace)
        return Error{"a shortcut is removed only right after a click or key press"};
    return app.remove_summon_shortcut();
}

// Both the conversion and the equality must hold. 3 passes, but 3.5 can never equal the whole
// number it converts to, and 300 is outside 0 to 255.
void exit_process(const AppFacilities& app, double code, Reply reply) {
    auto status = int_within(code, 0, 255);
    if (!status || *status != code) return reply(Error{"the exit code must be a whole number from 0 to 255"});
    app.exit(*status);
}

void ask_dialog(const AppFacilities& app, CommandContext& ctx, std::string title, std::string message,
                std::optional<std::string> kind_name, std::string ok_label, std::string cancel_label, Reply reply) {
    // The kind is checked before dialog availability, so a bad kind is reported even where dialogs
    // are missing.
    auto kind = dialog_kind(kind_name);
    if (!kind) return reply(kind.take_error());
    if (!app.ask) return reply(Error{"dialogs are not available"});
    app.ask(ctx.caller,
            shell::DialogRequest{std::move(title), std::move(message), *kind, std::move(ok_label),
                                 std::move(cancel_label)},
            std::move(reply));
}

// Only an exact name in `kPageEvents` is sent, always with a null payload; "app_focused", for
// example, is refused.
Status broadcast_page_event(CommandContext& ctx, std::string name) {
    for (std::string_view allowed : kPageEvents)
        if (name == allowed) return ctx.app.emit(name, Json(nullptr));
    return Error{"pages may not send the event `" + name + "`"};
}

}  // namespace orvik
