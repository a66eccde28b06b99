// X11 lets any client read any window and never asks the user, so the user's
// own consent stands in for the missing screen-recording permission: a file
// of ours in the per-user data folder records the answer to our question.
#pragma once

#include <string>

#include "base/result.hpp"

namespace orvik::platform::linux_x11 {

class ScreenCaptureConsent {
public:
    explicit ScreenCaptureConsent(std::string data_folder);
    bool allowed() const;
    Status record(bool allowed);
    const std::string& file() const { return file_; }

private:
    std::string folder_;
    std::string file_;
};

}  // namespace orvik::platform::linux_x11
