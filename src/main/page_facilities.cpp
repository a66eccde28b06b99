#include "main/page_facilities.hpp"

#include <array>
#include <memory>
#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/window.hpp"

namespace orvik {
namespace {

// The only events a page may send to every window: anything else could pose
// as the native layer (a forged app_focused, theme_preference_changed, ...).
constexpr std::array<std::string_view, 1> kPageEvents = {"request_logout"};

Result<shell::DialogKind> dialog_kind(const Json& args) {
    auto it = args.find("kind");
    if (it == args.end() || it->is_null()) return shell::DialogKind::Info;
    const std::string& kind = it->get_ref<const std::string&>();
    if (kind == "info") return shell::DialogKind::Info;
    if (kind == "warning") return shell::DialogKind::Warning;
    if (kind == "error") return shell::DialogKind::Error;
    return Error{"unknown dialog kind `" + kind + "`"};
}

}  // namespace

void add_page_facilities(CommandTable& t, PageFacilityServices services) {
    auto s = std::make_shared<PageFacilityServices>(std::move(services));

    t.add({"dialog.ask",
           {{"title", ArgType::String},
            {"message", ArgType::String},
            {"kind", ArgType::String, false},
            {"okLabel", ArgType::String},
            {"cancelLabel", ArgType::String}},
           {},
           [s](CommandContext& c, const Json& a, Reply reply) {
               auto kind = dialog_kind(a);
               if (!kind) return reply(kind.take_error());
               if (!s->ask) return reply(Error{"dialogs are not available"});
               s->ask(c.caller,
                      shell::DialogRequest{a["title"].get<std::string>(), a["message"].get<std::string>(), *kind,
                                           a["okLabel"].get<std::string>(), a["cancelLabel"].get<std::string>()},
                      std::move(reply));
           }});

    t.add({"window.content_protection_supported", {},
           [s](CommandContext&, const Json&) -> Result<Json> { return Json(s->content_protection_supported); }, {}});

    t.add({"event.broadcast", {{"event", ArgType::String}},
           [](CommandContext& c, const Json& a) -> Result<Json> {
               const std::string& name = a["event"].get_ref<const std::string&>();
               for (std::string_view allowed : kPageEvents)
                   if (name == allowed) return null_or_error(c.app.emit(name, Json(nullptr)));
               return Error{"pages may not send the event `" + name + "`"};
           },
           {}});
}

}  // namespace orvik
