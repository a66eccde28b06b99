/*
 * Scans a Sway configuration line by line while tracking the variables set so far, how many mode
 * blocks are open and whether a bindsym block is open. Each bindsym combination in the default
 * mode has its variables expanded and becomes a set of lower-cased parts, which is compared with
 * the set made from the wanted combo. Because sets ignore order, "j+Ctrl" matches "Ctrl+j".
 */
#include "platform/sway/sway_config_bindings.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/ascii_lower.hpp"

namespace orvik::platform::sway {
namespace {

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Replaces every occurrence of each name, searching again from the start after each replacement.
std::string expand(std::string text, const std::map<std::string, std::string>& vars) {
    // Longest names first, so $mod2 is not read as $mod followed by 2.
    std::vector<const std::pair<const std::string, std::string>*> order;
    for (const auto& v : vars) order.push_back(&v);
    std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->first.size() > b->first.size(); });
    for (auto* v : order)
        for (std::size_t at; (at = text.find(v->first)) != std::string::npos;) text.replace(at, v->first.size(), v->second);
    return text;
}

// A combination as a set of lower-case parts, with Sway's modifier aliases.
std::set<std::string> parts_of(std::string_view combo) {
    std::set<std::string> parts;
    std::string part;
    // "Control" and "ctrl" both become "ctrl"; empty parts, such as the one between the two '+'
    // signs in "Ctrl++", are dropped.
    auto flush = [&] {
        std::string p = ascii_lower(part);
        if (p == "control") p = "ctrl";
        if (!p.empty()) parts.insert(p);
        part.clear();
    };
    for (char c : combo) {
        if (c == '+') flush();
        else part += c;
    }
    flush();
    return parts;
}

// The combination of a bindsym line's words after "bindsym": flags skipped.
std::string combo_of(const std::vector<std::string>& w, std::size_t from) {
    // rfind at position 0 tests for a prefix. The first word that does not start with "--" is the
    // combination, so "bindsym --release $mod+d exec x" gives "$mod+d".
    for (std::size_t i = from; i < w.size(); ++i)
        if (w[i].rfind("--", 0) != 0) return w[i];
    return {};
}

}  // namespace

bool config_binds(std::string_view config, std::string_view combo) {
    const std::set<std::string> wanted = parts_of(combo);
    std::map<std::string, std::string> vars;
    std::istringstream in{std::string(config)};
    int mode_depth = 0;        // inside a `mode "name" {` block: not the default mode
    bool in_bind_block = false;  // inside `bindsym {`: each line is a binding
    for (std::string raw; std::getline(in, raw);) {
        auto w = words(raw);
        // Blank lines, and lines whose first word starts with '#', are skipped.
        if (w.empty() || w[0][0] == '#') continue;
        if (w[0] == "set" && w.size() >= 3 && w[1][0] == '$') {
            // The value is the text after the variable name. Only its first word is kept, expanded
            // with the variables set before it, so "set $mod Mod4" stores "Mod4".
            std::string value = raw.substr(raw.find(w[1]) + w[1].size());
            vars[w[1]] = words(value).empty() ? "" : expand(words(value)[0], vars);
            continue;
        }
        // Inside a bindsym block the combination is taken from word 0, since these lines have no
        // "bindsym" keyword.
        if (in_bind_block) {
            if (w[0] == "}") in_bind_block = false;
            else if (mode_depth == 0 && parts_of(expand(combo_of(w, 0), vars)) == wanted) return true;
            continue;
        }
        // A mode block counts as opened only when its line ends with "{". A "}" lowers the depth
        // only while a mode is open, so other closing braces are ignored.
        if (w[0] == "mode" && w.back() == "{") {
            ++mode_depth;
            continue;
        }
        if (w[0] == "}" && mode_depth > 0) {
            --mode_depth;
            continue;
        }
        if (w[0] != "bindsym") continue;
        if (w.back() == "{") {
            in_bind_block = true;
            continue;
        }
        // A single match in the default mode is enough; bindings inside modes never count.
        if (mode_depth == 0 && parts_of(expand(combo_of(w, 1), vars)) == wanted) return true;
    }
    return false;
}

}  // namespace orvik::platform::sway
