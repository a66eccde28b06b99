// The service's browser pages.
#pragma once

#include <string>
#include <string_view>

#include "base/json.hpp"

namespace orvik::devservice {

std::string home_page(std::string_view upstream_summary);

// The page the app opens in the browser: one button approves the login key.
std::string sign_in_page(std::string_view key);
std::string signed_in_page(std::string_view email);
std::string already_approved_page();
std::string invalid_key_page();

std::string dashboard_page();
std::string billing_page();
std::string presets_page(const Json& presets, std::string_view source);
std::string community_page();
std::string not_found_page();
std::string sign_in_required_page();

}  // namespace orvik::devservice
