/*
 * Runs a job synchronously on a fresh POSIX thread whose stack size is kConfigThreadStack, and
 * returns only after that thread has ended.
 */
#include "main/config_thread.hpp"

#include <pthread.h>

#include <cstring>

#include <fmt/format.h>

namespace orvik {

Status run_on_config_thread(const std::function<void()>& job) {
    pthread_attr_t attr;
    if (int e = pthread_attr_init(&attr); e != 0) return Error{fmt::format("cannot create thread: {}", std::strerror(e))};
    // A stack-size error stays in `e`, so thread creation is skipped but the attributes are still
    // destroyed before the error is reported.
    int e = pthread_attr_setstacksize(&attr, kConfigThreadStack);
    pthread_t thread{};
    if (e == 0)
        e = pthread_create(
            &thread, &attr,
            [](void* p) -> void* {
                (*static_cast<const std::function<void()>*>(p))();
                return nullptr;
            },
            const_cast<std::function<void()>*>(&job));
    pthread_attr_destroy(&attr);
    if (e != 0) return Error{fmt::format("cannot create thread: {}", std::strerror(e))};
    if (int j = pthread_join(thread, nullptr); j != 0) return Error{fmt::format("cannot join thread: {}", std::strerror(j))};
    return {};
}

}  // namespace orvik
