// Accessibility elements, addressed by the AX attribute names. A backend maps
// these names onto its own accessibility tree (AT-SPI on Linux).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "platform/geometry.hpp"

namespace orvik::platform {

class Element;
using ElementRef = std::shared_ptr<Element>;
using ElementList = std::vector<ElementRef>;

// A character range inside a text element (location, length).
struct TextRange {
    std::int64_t location = 0;
    std::int64_t length = 0;
    bool operator==(const TextRange&) const = default;
};

// An attribute value. Rectangles and ranges are the boxed values a backend
// hands out; elements come back as handles.
using AxValue = std::variant<bool, std::int64_t, double, std::string, Rect, TextRange, ElementRef, ElementList>;

class Element {
public:
    virtual ~Element() = default;
    // nullopt unless the call succeeds and yields a value.
    virtual std::optional<AxValue> attribute(std::string_view name) = 0;
    virtual std::optional<AxValue> parameterized_attribute(std::string_view name, const AxValue& parameter) = 0;
    // nullopt when the question itself fails.
    virtual std::optional<bool> is_attribute_settable(std::string_view name) = 0;
    virtual Status set_attribute(std::string_view name, const AxValue& value) = 0;
};

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // nullptr when the element cannot be made.
    virtual ElementRef application(std::int32_t pid) = 0;
    virtual ElementRef system_wide() = 0;
};

namespace ax {
inline constexpr std::string_view kFocusedUIElement = "AXFocusedUIElement";
inline constexpr std::string_view kSelectedText = "AXSelectedText";
inline constexpr std::string_view kSelectionBounds = "AXSelectionBounds";
inline constexpr std::string_view kSelectedTextRange = "AXSelectedTextRange";
inline constexpr std::string_view kBoundsForRange = "AXBoundsForRange";
inline constexpr std::string_view kFrame = "AXFrame";
inline constexpr std::string_view kRole = "AXRole";
// Refines the role; only "AXTerminal" is answered.
inline constexpr std::string_view kSubrole = "AXSubrole";
inline constexpr std::string_view kFocusedChildren = "AXFocusedChildren";
inline constexpr std::string_view kChildren = "AXChildren";
inline constexpr std::string_view kEditable = "AXEditable";
inline constexpr std::string_view kInsertionPointLineNumber = "AXInsertionPointLineNumber";
inline constexpr std::string_view kValue = "AXValue";
inline constexpr std::string_view kEnhancedUserInterface = "AXEnhancedUserInterface";
inline constexpr std::string_view kManualAccessibility = "AXManualAccessibility";

inline constexpr std::string_view kRoleTextArea = "AXTextArea";
inline constexpr std::string_view kRoleTextView = "AXTextView";
inline constexpr std::string_view kRoleComboBox = "AXComboBox";
inline constexpr std::string_view kRoleTextField = "AXTextField";
inline constexpr std::string_view kRoleSearchField = "AXSearchField";
inline constexpr std::string_view kRoleSecureTextField = "AXSecureTextField";
inline constexpr std::string_view kRoleEditableTextArea = "AXEditableTextArea";
inline constexpr std::string_view kRoleGroup = "AXGroup";
inline constexpr std::string_view kRoleWindow = "AXWindow";
inline constexpr std::string_view kRoleWebArea = "AXWebArea";
inline constexpr std::string_view kRoleDocument = "AXDocument";
inline constexpr std::string_view kRoleScrollArea = "AXScrollArea";
inline constexpr std::string_view kSubroleTerminal = "AXTerminal";
}  // namespace ax

}  // namespace orvik::platform
