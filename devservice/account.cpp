/*
 * Builds the /api/me account record: a trimmed address capped at 254 bytes, a random "usr_" id,
 * the part before '@' as the name, and a subscription only for plans other than "none".
 */
#include "account.hpp"

#include <algorithm>
#include <string>

#include "tokens.hpp"

namespace orvik::devservice {
namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

Json make_account(std::string_view email, std::string_view plan) {
    std::string address(trimmed(email).substr(0, 254));
    if (address.empty()) address = kDefaultEmail;
    if (std::find(kPlans.begin(), kPlans.end(), plan) == kPlans.end()) plan = kDefaultPlan;

    Json account;
    account["id"] = "usr_" + random_token(8);
    account["email"] = address;
    // Without an '@', find gives npos and the whole address becomes the name.
    account["name"] = address.substr(0, address.find('@'));
    if (plan != "none") account["subscription"] = {{"status", std::string(plan)}, {"plan", "Developer"}};
    return account;
}

}  // namespace orvik::devservice
