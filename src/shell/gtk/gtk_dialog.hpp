#pragma once

#include <string>

#include "bridge/reply.hpp"

namespace orvik::gtk {
// A native yes/no confirmation; the reply carries the user's answer.
void confirm_dialog(const std::string& title, const std::string& message, Reply reply);
}  // namespace orvik::gtk
