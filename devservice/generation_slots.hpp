// Bounds the answers streamed at once, so that generations never take every
// worker of the server and the account routes keep answering.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>

namespace orvik::devservice {

class GenerationSlots {
public:
    explicit GenerationSlots(std::size_t capacity) : capacity_(capacity) {}

    // Held for as long as one answer streams; the slot is free again when the last copy goes.
    using Slot = std::shared_ptr<void>;
    // A slot, or null when all are taken.
    Slot try_take();
    std::size_t capacity() const { return capacity_; }

private:
    std::mutex mutex_;
    std::size_t capacity_;
    std::size_t taken_ = 0;
};

}  // namespace orvik::devservice
