#include "platform/window_list_reader.hpp"

#include "base/stderr_line.hpp"

namespace orvik::platform {
namespace {

// Reports values the reader does not take at all. Values of a readable type
// that is not the one asked for are simply "not a number" / "not a text".
void report_unreadable(const WindowValue& value) {
    if (auto* n = std::get_if<UnsupportedNumber>(&value)) {
        stderr_line("Unsupported Number of typeId: ", std::to_string(n->type_id));
    } else if (auto* t = std::get_if<UnexpectedType>(&value)) {
        stderr_line("Unexpected type: ", std::to_string(t->type_id));
    }
}

}  // namespace

std::optional<std::int64_t> read_number(const WindowValue& value) {
    if (auto* n = std::get_if<std::int64_t>(&value)) return *n;
    report_unreadable(value);
    return std::nullopt;
}

std::optional<std::string> read_text(const WindowValue& value) {
    if (auto* s = std::get_if<std::string>(&value)) return *s;
    report_unreadable(value);
    return std::nullopt;
}

std::optional<Rect> read_rect(const WindowValue& value) {
    if (auto* r = std::get_if<Rect>(&value)) return *r;
    report_unreadable(value);
    return std::nullopt;
}

}  // namespace orvik::platform
