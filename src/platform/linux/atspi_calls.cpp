/*
 * Keeps one process-wide count of AT-SPI calls; relaxed atomics are enough because nothing else is
 * ordered by it.
 */
#include "platform/linux/atspi_calls.hpp"

#include <atomic>

namespace orvik::platform::linux_atspi {
namespace {
std::atomic<std::uint64_t> g_calls{0};
}

std::uint64_t atspi_call_count() { return g_calls.load(std::memory_order_relaxed); }
void count_atspi_call() { g_calls.fetch_add(1, std::memory_order_relaxed); }

}  // namespace orvik::platform::linux_atspi
