/*
 * Hands out slots as shared pointers to this object whose deleter decrements the count under the
 * same mutex.
 */
#include "generation_slots.hpp"

namespace orvik::devservice {

GenerationSlots::Slot GenerationSlots::try_take() {
    std::lock_guard lock(mutex_);
    if (taken_ >= capacity_) return nullptr;
    ++taken_;
    return Slot(this, [](void* self) {
        auto* slots = static_cast<GenerationSlots*>(self);
        std::lock_guard release(slots->mutex_);
        --slots->taken_;
    });
}

}  // namespace orvik::devservice
