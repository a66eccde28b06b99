#include "platform/linux/screen_capture_consent.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/paths.hpp"

namespace orvik::platform::linux_x11 {
namespace {
constexpr const char* kAllowed = "allowed\n";
constexpr const char* kDenied = "denied\n";
}  // namespace

ScreenCaptureConsent::ScreenCaptureConsent(std::string data_folder)
    : folder_(std::move(data_folder)), file_(folder_ + "/screen-capture-consent") {}

bool ScreenCaptureConsent::allowed() const {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str() == kAllowed;
}

Status ScreenCaptureConsent::record(bool allowed) {
    if (Status st = make_private_folder(folder_); !st) return st;
    // Written aside and renamed, so a crash never leaves half an answer.
    const std::string tmp = file_ + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << (allowed ? kAllowed : kDenied);
        out.flush();
        if (!out) return error("Failed to write " + tmp + ": " + std::strerror(errno));
    }
    if (std::rename(tmp.c_str(), file_.c_str()) != 0) return error("Failed to write " + file_ + ": " + std::strerror(errno));
    return {};
}

}  // namespace orvik::platform::linux_x11
