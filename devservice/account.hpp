// The account record answered by /api/me.
#pragma once

#include <array>
#include <string_view>

#include "base/json.hpp"

namespace orvik::devservice {

inline constexpr std::string_view kDefaultEmail = "developer@localhost";
inline constexpr std::string_view kDefaultPlan = "active";
// "none" leaves the subscription out; the others are the statuses the app knows.
inline constexpr std::array<std::string_view, 6> kPlans = {"none", "active", "trialing", "past_due", "paused",
                                                          "canceled"};

// Unknown plans fall back to the default, an empty e-mail to the default address.
Json make_account(std::string_view email, std::string_view plan);

}  // namespace orvik::devservice
