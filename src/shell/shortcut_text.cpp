/*
 * Converts between Shortcut values and text such as "Ctrl+Alt+K". shortcut_text writes the set
 * modifiers in the table's order, then the key. parse_shortcut splits on '+', matches every part
 * but the last against the modifier names in any case, and reads the last part as the key. It
 * refuses a shortcut with no Ctrl, Alt or Super unless its key is a function key.
 */
#include "shell/shortcut_text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace orvik::shell {
namespace {

// This order fixes the written order and supplies the names parsing accepts.
constexpr std::array<std::pair<unsigned, std::string_view>, 4> kModifierNames = {{
    {kControl, "Ctrl"},
    {kAlt, "Alt"},
    {kShift, "Shift"},
    {kSuper, "Super"},
}};

std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

// The key's own spelling, or empty when it is none of the keys a shortcut may use.
std::string key_name(std::string_view given) {
    const std::string key = upper(given);
    // A single letter or digit is returned upper-case: "k" gives "K".
    if (key.size() == 1 && (std::isupper(static_cast<unsigned char>(key[0])) || std::isdigit(static_cast<unsigned char>(key[0]))))
        return key;
    if (key == "SPACE") return "Space";
    // F and one or two digits from 1 to 12 with no leading zero: "f5" gives "F5", while "F01" and
    // "F13" give empty.
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' &&
        std::all_of(key.begin() + 1, key.end(), [](unsigned char c) { return std::isdigit(c); })) {
        const int n = std::stoi(key.substr(1));
        if (n >= 1 && n <= 12 && key[1] != '0') return key;
    }
    return {};
}

// Sound only on key_name's results, where the only multi-letter keys starting with F are function
// keys.
bool is_function_key(const std::string& key) { return key.size() >= 2 && key[0] == 'F'; }

}  // namespace

std::string shortcut_text(const Shortcut& shortcut) {
    std::string text;
    for (const auto& [bit, name] : kModifierNames)
        if (shortcut.modifiers & bit) text.append(name).append("+");
    return text + shortcut.key;
}

Result<Shortcut> parse_shortcut(std::string_view text) {
    Shortcut shortcut{0, {}};
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t plus = rest.find('+');
        const std::string_view part = rest.substr(0, plus);
        rest = plus == std::string_view::npos ? std::string_view{} : rest.substr(plus + 1);
        // "Ctrl+" is refused here instead of being read as having no key.
        if (plus != std::string_view::npos && rest.empty()) return Error{"a shortcut ends with its key"};
        const std::string name = upper(part);
        const auto modifier = std::find_if(kModifierNames.begin(), kModifierNames.end(),
                                           [&](const auto& m) { return upper(m.second) == name; });
        // A modifier name in last place falls through to key_name and fails there, so "Alt+Ctrl"
        // is refused.
        if (modifier != kModifierNames.end() && plus != std::string_view::npos) {
            shortcut.modifiers |= modifier->first;
            continue;
        }
        if (plus != std::string_view::npos) return Error{"unknown modifier `" + std::string(part) + "`"};
        shortcut.key = key_name(part);
        if (shortcut.key.empty())
            return Error{"a shortcut's key is a letter, a digit, F1 to F12 or Space, not `" + std::string(part) + "`"};
    }
    // "K" and "Shift+K" fail below, while "F5" and "Shift+F5" pass.
    if (shortcut.key.empty()) return Error{"a shortcut needs a key"};
    // Shift alone changes what is typed; taking it from every application would take typing.
    if (!(shortcut.modifiers & (kControl | kAlt | kSuper)) && !is_function_key(shortcut.key))
        return Error{"a shortcut needs Ctrl, Alt or Super with its key (a function key may stand alone)"};
    return shortcut;
}

}  // namespace orvik::shell
