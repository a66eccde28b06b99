/*
 * Reads Sway's get_tree JSON into SwayWindow records. each_node walks `nodes` and `floating_nodes`
 * depth first, to at most 64 levels. is_view keeps nodes with a positive pid, and window_of turns
 * one into a record. focused_window takes the first view marked focused, else follows each node's
 * focus order down from the root; visible_windows collects the visible views with the focused one
 * first.
 */
#include "platform/sway/sway_tree.hpp"

#include <algorithm>

namespace orvik::platform::sway {
namespace {

double number_at(const Json& obj, const char* key) {
    auto it = obj.find(key);
    // A missing or non-numeric field reads as 0, so a node without `rect` gives an all-zero Rect.
    return it != obj.end() && it->is_number() ? it->get<double>() : 0;
}

Rect rect_at(const Json& node, const char* key) {
    auto it = node.find(key);
    if (it == node.end() || !it->is_object()) return {};
    return Rect{number_at(*it, "x"), number_at(*it, "y"), number_at(*it, "width"), number_at(*it, "height")};
}

std::string text_at(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A view is a node with a client process behind it.
bool is_view(const Json& node) {
    auto pid = node.find("pid");
    return pid != node.end() && pid->is_number_integer() && pid->get<std::int64_t>() > 0;
}

SwayWindow window_of(const Json& node) {
    SwayWindow w;
    w.con_id = node.value("id", std::int64_t{0});
    // Only nodes that passed is_view get here, so `pid` exists and is a positive integer; it is
    // narrowed to 32 bits.
    w.pid = static_cast<std::int32_t>(node["pid"].get<std::int64_t>());
    w.app_name = text_at(node, "app_id");
    if (w.app_name.empty())
        if (auto props = node.find("window_properties"); props != node.end() && props->is_object())
            w.app_name = text_at(*props, "class");
    w.title = text_at(node, "name");
    const Rect outer = rect_at(node, "rect");
    const Rect inner = rect_at(node, "window_rect");
    // For example, rect {100,50,800,600} and window_rect {2,24,796,574} give surface
    // {102,74,796,574}; a zero inner width or height falls back to the container's.
    w.surface = Rect{outer.x + inner.x, outer.y + inner.y, inner.width > 0 ? inner.width : outer.width,
                     inner.height > 0 ? inner.height : outer.height};
    w.focused = node.value("focused", false);
    return w;
}

template <class F>
void each_node(const Json& node, F&& visit, int depth = 0) {
    // The depth cap bounds the recursion on deep or malformed trees; anything below level 64 is
    // skipped.
    if (!node.is_object() || depth > 64) return;
    visit(node);
    for (const char* list : {"nodes", "floating_nodes"})
        if (auto it = node.find(list); it != node.end() && it->is_array())
            for (const Json& child : *it) each_node(child, visit, depth + 1);
}

// The child named first in a node's focus order.
const Json* first_in_focus(const Json& node) {
    auto order = node.find("focus");
    // A missing or empty focus list, or one that does not start with an integer id, ends the
    // descent.
    if (order == node.end() || !order->is_array() || order->empty() || !order->front().is_number_integer()) return nullptr;
    const std::int64_t id = order->front().get<std::int64_t>();
    for (const char* list : {"nodes", "floating_nodes"})
        if (auto it = node.find(list); it != node.end() && it->is_array())
            for (const Json& child : *it)
                if (child.is_object() && child.value("id", std::int64_t{0}) == id) return &child;
    return nullptr;
}

}  // namespace

std::optional<SwayWindow> focused_window(const Json& tree) {
    std::optional<SwayWindow> found;
    each_node(tree, [&](const Json& n) {
        if (!found && n.value("focused", false) && is_view(n)) found = window_of(n);
    });
    if (found) return found;
    // While a layer surface (a panel, a launcher) holds the keyboard no view
    // is marked focused; the focus order still leads to the one in front.
    const Json* n = &tree;
    // Stops at the first view on the focus path, at a node with no matching child, or after 64
    // steps.
    for (int depth = 0; n && depth < 64; ++depth, n = first_in_focus(*n))
        if (is_view(*n)) return window_of(*n);
    return std::nullopt;
}

std::vector<SwayWindow> visible_windows(const Json& tree) {
    std::vector<SwayWindow> out;
    each_node(tree, [&](const Json& n) {
        if (is_view(n) && n.value("visible", false)) out.push_back(window_of(n));
    });
    // The stable partition keeps tree order within the focused and the unfocused groups.
    std::stable_partition(out.begin(), out.end(), [](const SwayWindow& w) { return w.focused; });
    return out;
}

}  // namespace orvik::platform::sway
