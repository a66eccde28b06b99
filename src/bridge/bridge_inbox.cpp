/*
 * Puts sliced calls back together and runs a page's calls in arrival order. receive() gathers
 * '+'/'=' slices in partial_, and enqueue() wraps each call in a shared Entry. drain() then parses
 * small calls inline and hands others to offload_, stopping at an unparsed entry until offload's
 * done callback drains again.
 */
#include "bridge/bridge_inbox.hpp"

#include <utility>

namespace orvik {
namespace {

// A single slice is parsed in place. Several are joined, and each is freed as soon as it is
// copied, so memory stays near one copy of the call.
Result<BridgeCall> parse_slices(std::vector<std::string>& slices) {
    if (slices.size() == 1) return parse_bridge_call(slices.front());
    std::string text;
    std::size_t size = 0;
    for (const auto& slice : slices) size += slice.size();
    text.reserve(size);
    for (auto& slice : slices) {
        text += slice;
        std::string().swap(slice);
    }
    return parse_bridge_call(text);
}

}  // namespace

void BridgeInbox::receive(std::string message, Reply reply) {
    const char kind = message.empty() ? '\0' : message.front();
    if (kind != '+' && kind != '=') {
        std::vector<std::string> whole;
        whole.push_back(std::move(message));
        return enqueue(std::move(whole), std::move(reply));
    }

    // Slices of one call arrive back to back: the page sends them in one go.
    partial_size_ += message.size() - 1;
    // Past kLargestCall the gathered slices are dropped and later ones are not kept. partial_size_
    // keeps counting, so the closing '=' still answers an error.
    if (partial_size_ <= kLargestCall) {
        message.erase(0, 1);
        partial_.push_back(std::move(message));
    } else {
        partial_.clear();
    }
    // A '+' slice is answered null at once; only '=' closes the call.
    if (kind == '+') return reply(Json(nullptr));
    auto slices = std::exchange(partial_, {});
    if (std::exchange(partial_size_, 0) > kLargestCall)
        return enqueue({}, std::move(reply), Error{"bridge message too large"});
    enqueue(std::move(slices), std::move(reply));
}

void BridgeInbox::enqueue(std::vector<std::string> slices, Reply reply, std::optional<Result<BridgeCall>> call) {
    auto entry = std::make_shared<Entry>();
    entry->slices = std::move(slices);
    entry->call = std::move(call);
    entry->reply = std::move(reply);
    queue_.push_back(std::move(entry));
    drain();
}

void BridgeInbox::drain() {
    // A call run from here may send more; the loop below picks it up.
    if (draining_) return;
    draining_ = true;
    while (!queue_.empty()) {
        auto entry = queue_.front();
        if (!entry->call) {
            // Only a one-slice call below the threshold parses on the loop. Anything else is
            // offloaded once (parsing guards against a second request), and the break makes later
            // calls wait behind it.
            if (entry->slices.size() == 1 && entry->slices.front().size() < parse_on_loop_below_) {
                entry->call = parse_slices(entry->slices);
            } else {
                if (!entry->parsing) {
                    entry->parsing = true;
                    // The captured shared_ptr keeps the entry alive for the worker. alive_ keeps
                    // the done callback from draining an inbox that has been destroyed.
                    offload_([entry] { entry->call = parse_slices(entry->slices); },
                             [this, alive = alive_] {
                                 if (*alive) drain();
                             });
                }
                break;
            }
        }
        queue_.pop_front();
        entry->slices.clear();
        deliver_(std::move(*entry->call), std::move(entry->reply));
    }
    draining_ = false;
}

}  // namespace orvik
