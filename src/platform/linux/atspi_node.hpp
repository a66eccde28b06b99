// One accessible object of another application, with the few AT-SPI reads
// the capture needs. Every read is one counted call (or a few) and answers
// nullopt when the application fails it, times out or is silent. What stays
// true of the object (role, interfaces) is asked once and then comes from
// its facts; states are read each time they are asked for.
#pragma once

#include <atspi/atspi.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.hpp"
#include "platform/linux/atspi_calls.hpp"
#include "platform/linux/atspi_object_facts.hpp"
#include "base/gobject_ref.hpp"

namespace orvik::platform::linux_atspi {

struct TextSelection {
    int start = 0;
    int end = 0;
    bool empty() const { return end <= start; }
};

// A state set as bits (1 << AtspiStateType). A set that could not be read
// holds DEFUNCT, as libatspi answers for a gone object.
using StateBits = std::uint64_t;
bool has_state(StateBits s, AtspiStateType t);

class AtspiNode {
public:
    AtspiNode(GRef<AtspiAccessible> accessible, AppLinkRef app);

    AtspiAccessible* get() const { return acc_.get(); }
    const AppLinkRef& app() const { return app_; }

    // False once libatspi has let go of the object or its application left
    // the bus; no call is made.
    bool alive() const;

    StateBits states() const;
    std::optional<AtspiRole> role() const;
    bool has_text() const;
    bool has_editable_text() const;

    std::optional<int> child_count() const;
    std::optional<AtspiNode> child(int index) const;

    // The first selected range; an empty one when nothing is selected,
    // nullopt when the read fails.
    std::optional<TextSelection> first_selection() const;
    std::optional<int> caret() const;
    std::optional<std::string> text(int start, int end) const;  // end -1: to the end
    std::optional<Rect> range_extents(int start, int end) const;
    std::optional<Rect> character_extents(int offset) const;
    std::optional<Rect> frame() const;
    bool set_text(const std::string& text) const;
    // The object that the embedded-object character (U+FFFC) at `offset` of
    // the text stands for; nullopt when there is none there.
    std::optional<AtspiNode> embedded_at(int offset) const;

private:
    // Whether the object has an interface: asked once (unless the application
    // is silent), then known from its facts. The getter's reference is the
    // caller's to drop.
    using IfaceGetter = GObject* (*)(AtspiAccessible*);
    bool implements(std::optional<bool> ObjectFacts::*known, IfaceGetter get_iface) const;
    AtspiText* text_iface() const;
    // libatspi refreshes a state set it holds without the states flag from
    // inside its cached-looking getters: one more round trip to count.
    void count_hidden_refresh() const;

    GRef<AtspiAccessible> acc_;
    AppLinkRef app_;
};

}  // namespace orvik::platform::linux_atspi
