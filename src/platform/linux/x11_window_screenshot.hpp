// The window-screenshot facility: a client window's image as a PNG file.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "platform/linux/screen_capture_consent.hpp"
#include "platform/linux/x11_connection.hpp"

namespace orvik::platform::linux_x11 {

// Writes the window's client area as `folder`/window-<id>.png (the folder is
// created when missing) and answers that path. Parts of the window off the
// screen come out black; parts covered by other windows are whatever the
// server holds for them (X11 keeps no image of covered areas without a
// compositor).
Result<std::string> capture_window_png(X11Connection& c, unsigned long window_id, const std::string& folder);

// The same in two steps: the pixels are read from the server now (on the
// connection's thread), and the answer encodes and writes the file, the slow
// part, on whatever thread calls it, once.
using PngWrite = std::function<Result<std::string>()>;
Result<PngWrite> grab_window_png(X11Connection& c, unsigned long window_id, const std::string& folder);

// The facility as the program offers it: only with the user's consent, into
// the screenshots folder under the per-user data folder.
class X11WindowScreenshots {
public:
    X11WindowScreenshots(std::shared_ptr<X11Connection> connection, std::string open_error, std::string data_folder);
    Result<std::string> capture(unsigned long window_id);
    Result<PngWrite> grab(unsigned long window_id);
    const std::string& folder() const { return folder_; }

private:
    std::shared_ptr<X11Connection> conn_;
    std::string open_error_;
    ScreenCaptureConsent consent_;
    std::string folder_;
};

}  // namespace orvik::platform::linux_x11
