/*
 * Registers three commands a page may call: a dialog modal to the calling window, a
 * content-protection support query, and a broadcast limited to an allow-list of event names. The
 * services move into one shared_ptr that the first two handlers capture, so they live as long as
 * the table's copies of those handlers.
 */
#include "main/page_facilities.hpp"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/window.hpp"

namespace orvik {
namespace {

// The only events a page may send to every window: anything else could pose
// as the native layer (a forged app_focused, theme_preference_changed, ...).
constexpr std::array<std::string_view, 1> kPageEvents = {"request_logout"};

// An absent kind means Info; any name but info, warning or error fails naming it, so "fatal" gives
// unknown dialog kind `fatal`.
Result<shell::DialogKind> dialog_kind(const std::optional<std::string>& given) {
    if (!given) return shell::DialogKind::Info;
    const std::string& kind = *given;
    if (kind == "info") return shell::DialogKind::Info;
    if (kind == "warning") return shell::DialogKind::Warning;
    if (kind == "error") return shell::DialogKind::Error;
    return Error{"unknown dialog kind `" + kind + "`"};
}

}  // namespace

void add_page_facilities(CommandTable& t, PageFacilityServices services) {
    auto s = std::make_shared<PageFacilityServices>(std::move(services));

    t.add("dialog.ask",
          [s](CommandContext& c, std::string title, std::string message, std::optional<std::string> kind_name,
              std::string ok_label, std::string cancel_label, Reply reply) {
              auto kind = dialog_kind(kind_name);
              // The kind is checked first, so a bad kind is reported even when no ask function was
              // given.
              if (!kind) return reply(kind.take_error());
              if (!s->ask) return reply(Error{"dialogs are not available"});
              // The reply moves into ask, which answers it when the user closes the dialog; the
              // handler itself returns without replying.
              s->ask(c.caller,
                     shell::DialogRequest{std::move(title), std::move(message), *kind, std::move(ok_label),
                                          std::move(cancel_label)},
                     std::move(reply));
          },
          "title", "message", "kind", "okLabel", "cancelLabel");

    t.add("window.content_protection_supported", [s] { return s->content_protection_supported; });

    t.add("event.broadcast",
          [](CommandContext& c, std::string name) -> Status {
              // Only an exact match with kPageEvents is emitted, always with a null payload, so a
              // page cannot attach data to it.
              for (std::string_view allowed : kPageEvents)
                  if (name == allowed) return c.app.emit(name, Json(nullptr));
              return Error{"pages may not send the event `" + name + "`"};
          },
          "event");
}

}  // namespace orvik
