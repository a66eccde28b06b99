// The accessibility element of the capture code over AT-SPI: AX attribute
// names answered from the Text, Component and EditableText interfaces and
// the state set. An element is a snapshot of its object: its states and its
// selection are read from the application once, when first asked for, and
// shared by the attributes that need them (a capture fetches the focused
// element once and asks it several things). Fetch the element again for
// fresh values.
#pragma once

#include <functional>
#include <optional>

#include "platform/accessibility.hpp"
#include "platform/linux/atspi_node.hpp"

namespace orvik::platform::linux_atspi {

// How many children AXChildren and AXFocusedChildren look at: the capture
// tests the first 5 and the first 3, and a web page can have thousands.
inline constexpr int kChildLimit = 8;

class AtspiElement final : public Element {
public:
    // An object inside an application; `states` when they were just read.
    explicit AtspiElement(AtspiNode node, std::optional<StateBits> states = std::nullopt);
    // An application or the whole desktop: answers AXFocusedUIElement through
    // `focused` and nothing else.
    explicit AtspiElement(std::function<ElementRef()> focused);

    std::optional<AxValue> attribute(std::string_view name) override;
    std::optional<AxValue> parameterized_attribute(std::string_view name, const AxValue& parameter) override;
    std::optional<bool> is_attribute_settable(std::string_view name) override;
    Status set_attribute(std::string_view name, const AxValue& value) override;

    const std::optional<AtspiNode>& node() const { return node_; }

private:
    std::optional<AxValue> node_attribute(const AtspiNode& n, std::string_view name);
    std::optional<Rect> caret_box(const AtspiNode& n, int offset);
    Rect with_line_height(const AtspiNode& n, int offset, Rect r);
    StateBits states();
    const std::optional<TextSelection>& selection();

    std::optional<AtspiNode> node_;
    std::function<ElementRef()> focused_;
    std::optional<StateBits> states_;
    std::optional<std::optional<TextSelection>> selection_;
};

}  // namespace orvik::platform::linux_atspi
