#include "platform/wayland/wlr_screencopy.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cmath>

#include "base/unique_fd.hpp"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace orvik::platform::wayland {

struct WlrScreencopy::Output {
    wl_output* output = nullptr;
    zxdg_output_v1* xdg = nullptr;
    Rect logical;
    ~Output() {
        if (xdg) zxdg_output_v1_destroy(xdg);
        if (output) wl_output_destroy(output);
    }
};

namespace {

const zxdg_output_v1_listener kOutputListener{
    [](void* p, zxdg_output_v1*, int32_t x, int32_t y) {
        auto* o = static_cast<WlrScreencopy::Output*>(p);
        o->logical.x = x;
        o->logical.y = y;
    },
    [](void* p, zxdg_output_v1*, int32_t w, int32_t h) {
        auto* o = static_cast<WlrScreencopy::Output*>(p);
        o->logical.width = w;
        o->logical.height = h;
    },
    [](void*, zxdg_output_v1*) {},
    [](void*, zxdg_output_v1*, const char*) {},
    [](void*, zxdg_output_v1*, const char*) {}};

// The frame's flag: rows come bottom to top.
constexpr std::uint32_t kYInvert = 1;

struct Frame {
    std::uint32_t format = 0, width = 0, height = 0, stride = 0;
    bool have_buffer = false, y_invert = false, ready = false, failed = false;
};

const zwlr_screencopy_frame_v1_listener kFrameListener{
    [](void* p, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height, uint32_t stride) {
        auto* f = static_cast<Frame*>(p);
        *f = Frame{format, width, height, stride, true};
    },
    [](void* p, zwlr_screencopy_frame_v1*, uint32_t flags) {
        static_cast<Frame*>(p)->y_invert = flags & kYInvert;
    },
    [](void* p, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) { static_cast<Frame*>(p)->ready = true; },
    [](void* p, zwlr_screencopy_frame_v1*) { static_cast<Frame*>(p)->failed = true; }};

bool contains(const Rect& r, double x, double y) {
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

// The byte offsets of red, green and blue in a 32-bit pixel of `format`
// (little-endian shm formats); false for a format not read here.
bool channel_offsets(std::uint32_t format, int& r, int& g, int& b) {
    switch (format) {
        case WL_SHM_FORMAT_XRGB8888:
        case WL_SHM_FORMAT_ARGB8888: r = 2, g = 1, b = 0; return true;
        case WL_SHM_FORMAT_XBGR8888:
        case WL_SHM_FORMAT_ABGR8888: r = 0, g = 1, b = 2; return true;
        default: return false;
    }
}

}  // namespace

WlrScreencopy::WlrScreencopy(WaylandConnection& connection) : conn_(connection) {}

std::unique_ptr<WlrScreencopy> WlrScreencopy::create(WaylandConnection& connection) {
    std::unique_ptr<WlrScreencopy> s(new WlrScreencopy(connection));
    s->manager_ = static_cast<zwlr_screencopy_manager_v1*>(connection.bind(&zwlr_screencopy_manager_v1_interface, 1));
    s->xdg_outputs_ = static_cast<zxdg_output_manager_v1*>(connection.bind(&zxdg_output_manager_v1_interface, 2));
    s->shm_ = static_cast<wl_shm*>(connection.bind(&wl_shm_interface, 1));
    if (!s->manager_ || !s->xdg_outputs_ || !s->shm_) return nullptr;
    for (void* o : connection.bind_all(&wl_output_interface, 1)) {
        auto out = std::make_unique<Output>();
        out->output = static_cast<wl_output*>(o);
        out->xdg = zxdg_output_manager_v1_get_xdg_output(s->xdg_outputs_, out->output);
        zxdg_output_v1_add_listener(out->xdg, &kOutputListener, out.get());
        s->outputs_.push_back(std::move(out));
    }
    connection.roundtrip();
    return s;
}

WlrScreencopy::~WlrScreencopy() {
    outputs_.clear();
    if (manager_) zwlr_screencopy_manager_v1_destroy(manager_);
    if (xdg_outputs_) zxdg_output_manager_v1_destroy(xdg_outputs_);
    if (shm_) wl_shm_destroy(shm_);
    conn_.flush();
}

Result<linux_x11::RgbImage> WlrScreencopy::grab(const Rect& area) {
    if (!(area.width >= 1 && area.height >= 1)) return error("The window has no area on screen");
    Output* on = nullptr;
    for (auto& o : outputs_)
        if (contains(o->logical, area.x, area.y)) on = o.get();
    if (!on) return error("The window is on no screen");
    Frame frame;
    zwlr_screencopy_frame_v1* proxy = zwlr_screencopy_manager_v1_capture_output_region(
        manager_, 0, on->output, static_cast<int32_t>(std::lround(area.x - on->logical.x)),
        static_cast<int32_t>(std::lround(area.y - on->logical.y)), static_cast<int32_t>(std::lround(area.width)),
        static_cast<int32_t>(std::lround(area.height)));
    zwlr_screencopy_frame_v1_add_listener(proxy, &kFrameListener, &frame);
    struct FrameDone {
        zwlr_screencopy_frame_v1* p;
        ~FrameDone() { zwlr_screencopy_frame_v1_destroy(p); }
    } frame_done{proxy};
    // The compositor answers at its next frame: waited for by the clock, not by round trips.
    auto wait = [&](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done() && !frame.failed && std::chrono::steady_clock::now() < deadline) conn_.dispatch_within(50);
    };
    wait([&] { return frame.have_buffer; });
    int ri = 0, gi = 0, bi = 0;
    if (!frame.have_buffer || frame.failed) return error("The compositor gave no image of the window");
    if (!channel_offsets(frame.format, ri, gi, bi)) return error("The compositor's image format is not one read here");

    const std::size_t size = std::size_t(frame.stride) * frame.height;
    UniqueFd fd(memfd_create("orvik-screencopy", MFD_CLOEXEC));
    if (!fd || ftruncate(fd.get(), static_cast<off_t>(size)) != 0) return error("Failed to make room for the image");
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
    if (data == MAP_FAILED) return error("Failed to make room for the image");
    struct Unmap {
        void* d;
        std::size_t n;
        ~Unmap() { munmap(d, n); }
    } unmap{data, size};
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd.get(), static_cast<int32_t>(size));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(frame.width),
                                                  static_cast<int32_t>(frame.height), static_cast<int32_t>(frame.stride),
                                                  frame.format);
    wl_shm_pool_destroy(pool);
    zwlr_screencopy_frame_v1_copy(proxy, buffer);
    wait([&] { return frame.ready; });
    wl_buffer_destroy(buffer);
    if (!frame.ready) return error("The compositor gave no image of the window");

    linux_x11::RgbImage image;
    image.width = static_cast<int>(frame.width);
    image.height = static_cast<int>(frame.height);
    image.pixels.resize(std::size_t(frame.width) * frame.height * 3);
    const auto* src = static_cast<const std::uint8_t*>(data);
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        const std::uint8_t* row = src + std::size_t(frame.y_invert ? frame.height - 1 - y : y) * frame.stride;
        std::uint8_t* dst = image.pixels.data() + std::size_t(y) * frame.width * 3;
        for (std::uint32_t x = 0; x < frame.width; ++x, row += 4, dst += 3) {
            dst[0] = row[ri];
            dst[1] = row[gi];
            dst[2] = row[bi];
        }
    }
    return image;
}

}  // namespace orvik::platform::wayland
