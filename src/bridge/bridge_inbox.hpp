// The messages of one page, taken in the order they were sent. A call larger
// than a slice arrives as several messages and is put back together here; a
// large call is parsed away from the main loop, and the calls behind it wait
// for it so that the page's calls still run in order.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge_message.hpp"

namespace orvik {

// Message forms: a whole call's JSON text; "+" then a slice of a call that goes
// on in the next message (answered null at once); "=" then the call's last slice.
class BridgeInbox {
public:
    // Runs `work` elsewhere, then `done` back on the calling loop.
    using Offload = std::function<void(std::function<void()> work, std::function<void()> done)>;
    using Deliver = std::function<void(Result<BridgeCall> call, Reply reply)>;

    static constexpr std::size_t kParseOnLoopBelow = 256 * 1024;
    static constexpr std::size_t kLargestCall = 256u * 1024 * 1024;

    BridgeInbox(Offload offload, Deliver deliver, std::size_t parse_on_loop_below = kParseOnLoopBelow)
        : offload_(std::move(offload)), deliver_(std::move(deliver)), parse_on_loop_below_(parse_on_loop_below) {}
    BridgeInbox(const BridgeInbox&) = delete;
    ~BridgeInbox() { *alive_ = false; }

    void receive(std::string message, Reply reply);

private:
    struct Entry {
        std::vector<std::string> slices;  // the call's text, in the order received
        std::optional<Result<BridgeCall>> call;
        bool parsing = false;
        Reply reply;
    };

    void enqueue(std::vector<std::string> slices, Reply reply,
                 std::optional<Result<BridgeCall>> call = std::nullopt);
    void drain();

    Offload offload_;
    Deliver deliver_;
    std::size_t parse_on_loop_below_;
    // Slices are kept apart until the call is complete, and joined where it is
    // parsed, so the loop never copies a growing text.
    std::vector<std::string> partial_;
    std::size_t partial_size_ = 0;
    std::deque<std::shared_ptr<Entry>> queue_;
    bool draining_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvik
