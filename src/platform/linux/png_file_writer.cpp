/*
 * Encodes an RgbImage as an 8-bit RGB PNG onto a descriptor the caller already opened, with the
 * fastest compression level. write_png_file checks the size, wraps the descriptor in a FILE and
 * lets write_rows drive libpng; libpng's fatal errors come back into write_rows by longjmp, with
 * their message left in WriteState, and any failure removes the partial file.
 */
#include "platform/linux/png_file_writer.hpp"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace orvik::platform::linux_x11 {
namespace {

struct WriteState {
    std::string error;
};

// The message goes into the WriteState given to png_create_write_struct, then control jumps to the
// setjmp in write_rows, which answers false.
void on_error(png_structp png, png_const_charp message) {
    static_cast<WriteState*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Kept apart from any C++ object with a destructor: libpng leaves by longjmp.
bool write_rows(FILE* f, const RgbImage& image, WriteState& state) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
    if (!png) {
        state.error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp answers nonzero when on_error jumps back; both structs are then freed.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Three bytes per pixel: a width of 100 gives 300-byte rows, row y starting at byte 300 * y.
    const std::size_t stride = std::size_t(image.width) * 3;
    for (int y = 0; y < image.height; ++y) png_write_row(png, image.pixels.data() + stride * std::size_t(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

Status write_png_file(const RgbImage& image, int fd, const std::string& path) {
    // A 2x2 image with 11 bytes instead of 12 is refused before anything is written; the
    // descriptor is closed even here, as the caller handed it over.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * 3) {
        ::close(fd);
        std::remove(path.c_str());
        return error("Invalid image size");
    }
    FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        std::remove(path.c_str());
        return error("Failed to write " + path + ": " + std::strerror(errno));
    }
    WriteState state;
    bool ok = write_rows(f, image, state);
    // fclose also closes the descriptor; its error counts only when the rows succeeded, so
    // libpng's own message is kept.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        state.error = std::strerror(errno);
    }
    if (!ok) {
        std::remove(path.c_str());
        return error("Failed to write " + path + ": " + state.error);
    }
    return {};
}

}  // namespace orvik::platform::linux_x11
