// Error propagation for Result and Status: `auto v = ORVIK_TRY(expr);` gives
// the value, or returns the failure from the enclosing function (which
// answers a Result or a Status). A Status yields nothing worth keeping.
#pragma once

#include <utility>

#include "base/result.hpp"

namespace orvik::detail {
template <class T>
T take_value(Result<T>&& r) {
    return std::move(r).value();
}
inline Unit take_value(Status&&) { return {}; }
}  // namespace orvik::detail

// A GNU statement expression (GCC and clang), the only way to yield a value
// from a macro that may also return.
#define ORVIK_TRY(...)                                                   \
    ({                                                                   \
        auto orvik_try_result_ = (__VA_ARGS__);                          \
        if (!orvik_try_result_) return orvik_try_result_.take_error();   \
        ::orvik::detail::take_value(std::move(orvik_try_result_));       \
    })
