/*
 * Reads one window's pixels from the X server into an RGB buffer the size of the whole window,
 * converts the server's pixel format to 8-bit RGB, and writes the result as a PNG.
 * capture_window_png runs the steps in order: look up the window, clip to the screen, read the
 * pixels, convert, then create the folder and file. X11WindowScreenshots puts a consent check and
 * a fixed folder in front of it. Its constructor clears the screenshots left in that folder.
 */
#include "platform/linux/x11_window_screenshot.hpp"

#include "platform/linux/x11_headers.hpp"

#include <algorithm>
#include <bit>

#include "platform/linux/png_file_writer.hpp"
#include "base/paths.hpp"
#include "platform/screenshot_files.hpp"

namespace orvik::platform::linux_x11 {
namespace {

struct XImageDeleter {
    void operator()(XImage* i) const { XDestroyImage(i); }
};

// One channel of a pixel scaled to 8 bits, from the visual's mask.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    // A channel the visual lacks comes out as 0.
    if (!mask) return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    unsigned long v = (pixel & mask) >> shift;
    // Example: a 5-bit red mask 0xF800 gives shift 11 and bits 5, so a value of 31 becomes
    // 31*255/31 = 255 and a value of 16 becomes 131. A wider channel keeps its top 8 bits: a
    // 10-bit value of 1023 shifted right by 2 gives 255.
    return bits >= 8 ? std::uint8_t(v >> (bits - 8)) : std::uint8_t((v * 255) / ((1ul << bits) - 1));
}

void copy_pixels(XImage* img, RgbImage& out, int dst_x, int dst_y) {
    // These are 32-bit little-endian pixels with red at 0xff0000, so each pixel's bytes in memory
    // are blue, green, red, unused. The fast path swaps them into RGB directly and skips the
    // per-pixel XGetPixel call.
    const bool fast = img->bits_per_pixel == 32 && img->red_mask == 0xff0000 && img->green_mask == 0xff00 &&
                      img->blue_mask == 0xff && img->byte_order == LSBFirst;
    for (int y = 0; y < img->height; ++y) {
        // The read rectangle is placed at (dst_x, dst_y) inside the full-size image, at 3 bytes
        // per pixel. Rows advance by out.width, not by the width of the part that was read.
        std::uint8_t* dst = out.pixels.data() + (std::size_t(dst_y + y) * std::size_t(out.width) + std::size_t(dst_x)) * 3;
        if (fast) {
            // Source rows advance by bytes_per_line, because a row can be padded past width*4
            // bytes.
            const auto* src = reinterpret_cast<const std::uint8_t*>(img->data + std::size_t(y) * std::size_t(img->bytes_per_line));
            for (int x = 0; x < img->width; ++x, src += 4, dst += 3) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
        } else {
            for (int x = 0; x < img->width; ++x, dst += 3) {
                unsigned long p = XGetPixel(img, x, y);
                dst[0] = channel(p, img->red_mask);
                dst[1] = channel(p, img->green_mask);
                dst[2] = channel(p, img->blue_mask);
            }
        }
    }
}

}  // namespace

Result<std::string> capture_window_png(X11Connection& c, unsigned long window_id, const std::string& folder) {
    Display* d = c.display();
    const ::Window w = window_id;
    XWindowAttributes attrs{};
    {
        X11ErrorTrap trap(c);
        // Both the call's return value and the trapped error code must be clean. Otherwise the id
        // is reported as no window at all.
        if (!XGetWindowAttributes(d, w, &attrs) || trap.sync_and_check())
            return error("No window with id " + std::to_string(window_id));
    }
    // A window that is unmapped or otherwise not viewable is refused before any image is read.
    if (attrs.map_state != IsViewable) return error("The window " + std::to_string(window_id) + " is not on screen");

    XWindowAttributes root_attrs{};
    XGetWindowAttributes(d, c.root(), &root_attrs);
    int wx = 0, wy = 0;
    ::Window child = None;
    XTranslateCoordinates(d, w, c.root(), 0, 0, &wx, &wy, &child);

    // XGetImage refuses any part outside the screen: take the visible part.
    const int x0 = std::max(0, -wx), y0 = std::max(0, -wy);
    // Example with a 1920-wide root: a window at wx=-50 that is 300 wide gives x0=50 and x1=300. A
    // window at wx=1800 that is 300 wide gives x0=0 and x1=min(300, 120)=120.
    const int x1 = std::min(attrs.width, root_attrs.width - wx), y1 = std::min(attrs.height, root_attrs.height - wy);

    RgbImage image;
    image.width = attrs.width;
    image.height = attrs.height;
    // The buffer starts zeroed, so the columns and rows that are never read stay black.
    image.pixels.assign(std::size_t(attrs.width) * std::size_t(attrs.height) * 3, 0);
    // A window lying wholly off screen is not read at all, and its PNG comes out all black.
    if (x1 > x0 && y1 > y0) {
        X11ErrorTrap trap(c);
        std::unique_ptr<XImage, XImageDeleter> img(
            XGetImage(d, w, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap));
        if (int code = trap.sync_and_check(); code || !img)
            return error("Failed to read the window image: " + (code ? x11_error_text(d, code) : std::string("no image")));
        // The pixels land at the same offset they had within the window.
        copy_pixels(img.get(), image, x0, y0);
    }

    // The folder is made private before the file is created in it.
    if (Status st = make_private_folder(folder); !st) return st.take_error();
    const std::string name = "window-" + std::to_string(window_id) + ".png";
    auto fd = create_screenshot_file(folder, name);
    if (!fd) return fd.take_error();
    std::string path = folder + "/" + name;
    if (Status st = write_png_file(image, *fd, path); !st) return st.take_error();
    return path;
}

X11WindowScreenshots::X11WindowScreenshots(std::shared_ptr<X11Connection> connection, std::string open_error,
                                           std::string data_folder)
    : conn_(std::move(connection)),
      open_error_(std::move(open_error)),
      consent_(data_folder),
      folder_(screenshots_folder(data_folder)) {
    // Screenshots are deleted once read; whatever is left is from a run that ended first.
    sweep_screenshots_folder(folder_);
}

Result<std::string> X11WindowScreenshots::capture(unsigned long window_id) {
    // Consent is checked before the connection, so a refusal is reported even when the display
    // could not be opened.
    if (!consent_.allowed()) return error("Window capture is not allowed");
    if (!conn_) return error(open_error_);
    return capture_window_png(*conn_, window_id, folder_);
}

}  // namespace orvik::platform::linux_x11
