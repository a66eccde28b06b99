#include "platform/image_resize.hpp"

#include <array>
#include <cstring>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "base/base64.hpp"
#include "base/gobject_ref.hpp"
#include "platform/image_size_rules.hpp"
#include "platform/lanczos3_stretch.hpp"
#include "platform/vips_library.hpp"

namespace orvik::platform {
namespace {

// Decoding needs the whole image in memory; beyond this an image is refused
// before its pixels are touched (a small file may declare a huge image).
constexpr std::uint64_t kMaxDecodedBytes = 512ull << 20;

// Raster formats a screenshot or a pasted image comes in. Vector, document
// and scientific loaders stay out of reach of outside bytes.
constexpr std::array<std::string_view, 6> kAllowedLoaders{
    "VipsForeignLoadPngBuffer",  "VipsForeignLoadJpegBuffer", "VipsForeignLoadWebpBuffer",
    "VipsForeignLoadGifBuffer",  "VipsForeignLoadTiffBuffer", "VipsForeignLoadHeifBuffer"};

using ImageRef = Handle<VipsImage, g_object_unref>;

// The first line names the cause; the lines after it are the operations that
// failed in turn because of it.
std::string take_vips_error(const VipsLibrary& v, std::string_view fallback) {
    GCharPtr copy(v.error_buffer_copy());
    std::string text = copy ? copy.get() : "";
    text = text.substr(0, text.find('\n'));
    return text.empty() ? std::string(fallback) : text;
}

// The library, loaded and started by the first resize of the run.
const Result<const VipsLibrary*>& started_vips() {
    static const Result<const VipsLibrary*> started = []() -> Result<const VipsLibrary*> {
        const Result<VipsLibrary>& loaded = vips_library();
        if (!loaded) return loaded.take_error();
        const VipsLibrary& v = *loaded;
        if (v.init("orvik")) return error(take_vips_error(v, "Failed to start the image library"));
        v.block_untrusted_set(TRUE);
        // Decoder complaints reach the caller as the error text; the library's
        // own warnings would only add noise to the program's standard error.
        g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                          [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        // Nothing is reused between calls; the cache would only hold memory.
        v.cache_set_max(0);
        return &v;
    }();
    return started;
}

std::string format_name(VipsBandFormat f) {
    switch (f) {
        case VIPS_FORMAT_UCHAR: return "8-bit unsigned";
        case VIPS_FORMAT_CHAR: return "8-bit signed";
        case VIPS_FORMAT_USHORT: return "16-bit unsigned";
        case VIPS_FORMAT_SHORT: return "16-bit signed";
        case VIPS_FORMAT_UINT: return "32-bit unsigned";
        case VIPS_FORMAT_INT: return "32-bit signed";
        case VIPS_FORMAT_FLOAT: return "32-bit float";
        case VIPS_FORMAT_DOUBLE: return "64-bit float";
        case VIPS_FORMAT_COMPLEX: return "complex";
        case VIPS_FORMAT_DPCOMPLEX: return "double complex";
        default: return "unknown";
    }
}

Result<ImageRef> decode(const VipsLibrary& v, std::string_view bytes) {
    const char* loader = v.foreign_find_load_buffer(bytes.data(), bytes.size());
    if (!loader) return error(take_vips_error(v, "The image format could not be determined"));
    bool allowed = false;
    for (std::string_view a : kAllowedLoaders) allowed = allowed || a == loader;
    if (!allowed) return error(fmt::format("The image format is not supported ({})", loader));

    // Damaged or truncated data is an error, not a picture padded with black.
    ImageRef img(v.image_new_from_buffer(bytes.data(), bytes.size(), "", "fail_on", VIPS_FAIL_ON_ERROR, nullptr));
    if (!img.get()) return error(take_vips_error(v, "The image could not be decoded"));
    const std::uint64_t decoded = std::uint64_t(img->Xsize) * std::uint64_t(img->Ysize) *
                                  std::uint64_t(img->Bands) * v.format_sizeof(img->BandFmt);
    if (decoded > kMaxDecodedBytes)
        return error(fmt::format("The image is too large: {} x {} needs more than 512 MiB", img->Xsize, img->Ysize));
    return img;
}

// PNG holds 8- and 16-bit grey, grey+alpha, RGB and RGBA; anything else is
// refused rather than converted behind the caller's back.
Status check_png_format(VipsImage* img) {
    const bool sample_ok = img->BandFmt == VIPS_FORMAT_UCHAR || img->BandFmt == VIPS_FORMAT_USHORT;
    if (img->Coding == VIPS_CODING_RAD)
        return error("The PNG encoder does not support this pixel format: 32-bit float samples");
    if (img->Coding != VIPS_CODING_NONE || !sample_ok || img->Bands < 1 || img->Bands > 4)
        return error(fmt::format("The PNG encoder does not support this pixel format: {} samples, {} band{}",
                                 format_name(img->BandFmt), img->Bands, img->Bands == 1 ? "" : "s"));
    return {};
}

// CMYK JPEG and TIFF decode to four ink bands, which would read as RGBA.
Result<ImageRef> to_rgb_if_cmyk(const VipsLibrary& v, ImageRef img) {
    if (img->Type != VIPS_INTERPRETATION_CMYK) return img;
    ImageRef rgb;
    if (v.colourspace(img.get(), rgb.out(), VIPS_INTERPRETATION_sRGB, nullptr))
        return error(take_vips_error(v, "The CMYK image could not be converted"));
    return rgb;
}

Result<PixelBuffer> to_pixels(const VipsLibrary& v, VipsImage* img) {
    std::size_t size = 0;
    GFreePtr<std::uint8_t> mem(static_cast<std::uint8_t*>(v.image_write_to_memory(img, &size)));
    if (!mem) return error(take_vips_error(v, "The image could not be decoded"));
    PixelBuffer p;
    p.width = img->Xsize;
    p.height = img->Ysize;
    p.bands = img->Bands;
    p.bytes_per_sample = static_cast<int>(v.format_sizeof(img->BandFmt));
    p.data.assign(mem.get(), mem.get() + size);
    return p;
}

Result<ImageRef> from_pixels(const VipsLibrary& v, const PixelBuffer& p, VipsBandFormat format) {
    ImageRef img(v.image_new_from_memory_copy(p.data.data(), p.data.size(), p.width, p.height, p.bands, format));
    if (!img.get()) return error(take_vips_error(v, "The image could not be resampled"));
    return img;
}

// Lanczos-3 to exactly `target`: libvips' reduce for the shrinking axes, the
// own kernel for an axis that grows.
Result<ImageRef> resample(const VipsLibrary& v, ImageRef img, ImageSize target) {
    const int w = img->Xsize, h = img->Ysize;
    if (target.width < w) {
        ImageRef out;
        if (v.reduceh(img.get(), out.out(), double(w) / target.width, "kernel", VIPS_KERNEL_LANCZOS3, nullptr))
            return error(take_vips_error(v, "The image could not be resampled"));
        img = std::move(out);
    }
    if (target.height < h) {
        ImageRef out;
        if (v.reducev(img.get(), out.out(), double(h) / target.height, "kernel", VIPS_KERNEL_LANCZOS3, nullptr))
            return error(take_vips_error(v, "The image could not be resampled"));
        img = std::move(out);
    }
    const bool wider = target.width > img->Xsize, taller = target.height > img->Ysize;
    if (wider || taller) {
        const VipsBandFormat format = img->BandFmt;
        auto pixels = to_pixels(v, img.get());
        if (!pixels) return pixels.take_error();
        PixelBuffer p = std::move(*pixels);
        if (wider) p = lanczos3_stretch(p, Axis::Horizontal, target.width);
        if (taller) p = lanczos3_stretch(p, Axis::Vertical, target.height);
        auto stretched = from_pixels(v, p, format);
        if (!stretched) return stretched.take_error();
        img = std::move(*stretched);
    }
    if (img->Xsize != target.width || img->Ysize != target.height)
        return error(fmt::format("The image was resampled to {} x {} instead of {} x {}", img->Xsize, img->Ysize,
                                 target.width, target.height));
    return img;
}

Result<std::string> encode_png(const VipsLibrary& v, VipsImage* img) {
    const bool deep = img->BandFmt == VIPS_FORMAT_USHORT;
    const bool colour = img->Bands >= 3;
    const VipsInterpretation interpretation = deep ? (colour ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_GREY16)
                                                   : (colour ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_B_W);
    ImageRef tagged;
    if (v.copy(img, tagged.out(), "interpretation", interpretation, nullptr))
        return error(take_vips_error(v, "The PNG could not be encoded"));
    GFreePtr<void> buf;
    std::size_t len = 0;
    if (v.pngsave_buffer(tagged.get(), buf.out(), &len, "compression", 1, "filter", VIPS_FOREIGN_PNG_FILTER_ALL,
                            "bitdepth", deep ? 16 : 8, "strip", TRUE, nullptr))
        return error(take_vips_error(v, "The PNG could not be encoded"));
    return std::string(static_cast<const char*>(buf.get()), len);
}

}  // namespace

Result<std::string> resize_image_bytes(std::string_view image_bytes) {
    const Result<const VipsLibrary*>& started = started_vips();
    if (!started) return started.take_error();
    const VipsLibrary& v = **started;
    v.error_clear();

    auto decoded = decode(v, image_bytes);
    if (!decoded) return decoded.take_error();
    auto img = to_rgb_if_cmyk(v, std::move(*decoded));
    if (!img) return img.take_error();
    if (Status s = check_png_format(img->get()); !s) return s.take_error();

    const ImageSize target = resized_size((*img)->Xsize, (*img)->Ysize);
    ImageRef current = std::move(*img);
    if (target.width != current->Xsize || target.height != current->Ysize) {
        auto resized = resample(v, std::move(current), target);
        if (!resized) return resized.take_error();
        current = std::move(*resized);
    }
    return encode_png(v, current.get());
}

Result<std::string> resize_image(std::string_view base64_image) {
    auto bytes = base64_decode(base64_image);
    if (!bytes) return bytes.take_error();
    auto png = resize_image_bytes(*bytes);
    if (!png) return png.take_error();
    return base64_encode(*png);
}

}  // namespace orvik::platform
