// One accessible object of another application, with the few AT-SPI reads
// the capture needs. Every read is one counted call (or a few) and answers
// nullopt when the application fails it, times out or is silent.
#pragma once

#include <atspi/atspi.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.hpp"
#include "platform/linux/atspi_calls.hpp"
#include "base/gobject_ref.hpp"

namespace orvik::platform::linux_atspi {

struct TextSelection {
    int start = 0;
    int end = 0;
    bool empty() const { return end <= start; }
};

class AtspiNode {
public:
    AtspiNode(GRef<AtspiAccessible> accessible, AppLinkRef app);

    AtspiAccessible* get() const { return acc_.get(); }
    const AppLinkRef& app() const { return app_; }

    GRef<AtspiStateSet> states() const;
    std::optional<AtspiRole> role() const;
    bool has_text() const;
    bool has_editable_text() const;

    std::optional<int> child_count() const;
    std::optional<AtspiNode> child(int index) const;

    // The first selected range; an empty one when nothing is selected,
    // nullopt when the read fails.
    std::optional<TextSelection> first_selection() const;
    std::optional<int> caret() const;
    std::optional<int> character_count() const;
    std::optional<std::string> text(int start, int end) const;  // end -1: to the end
    std::optional<Rect> range_extents(int start, int end) const;
    std::optional<Rect> character_extents(int offset) const;
    std::optional<Rect> frame() const;
    bool set_text(const std::string& text) const;

private:
    GRef<AtspiText> text_iface() const;

    GRef<AtspiAccessible> acc_;
    AppLinkRef app_;
    // Looked up once per node: nullopt until asked.
    mutable std::optional<GRef<AtspiText>> text_;
};

bool has_state(AtspiStateSet* s, AtspiStateType t);

}  // namespace orvik::platform::linux_atspi
