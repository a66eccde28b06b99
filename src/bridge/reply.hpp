// How an answer that is not ready at once (HTTP, dialogs, work off the main
// loop) reaches the page: called exactly once, with a value or an error text.
#pragma once

#include <functional>

#include "base/json.hpp"
#include "base/result.hpp"

namespace orvik {

using Reply = std::function<void(Result<Json>)>;

}  // namespace orvik
