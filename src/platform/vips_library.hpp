// The image library, opened at the first resize rather than linked: linked,
// it and the dozens of format libraries it brings would be mapped and
// relocated at every start, for a command most runs never call.
#pragma once

#include <vips/vips.h>

#include "base/handle.hpp"
#include "base/result.hpp"

namespace orvik::platform {

// Every function of the library the resize calls, by its name without the
// `vips_` prefix. The variadic ones take the same NULL-terminated options.
#define ORVIK_VIPS_FUNCTIONS(X)                                                                              \
    X(init) X(block_untrusted_set) X(cache_set_max) X(error_buffer_copy) X(error_clear)                       \
    X(foreign_find_load_buffer) X(image_new_from_buffer) X(image_new_from_memory_copy) X(image_write_to_memory) \
    X(format_sizeof) X(colourspace) X(reduceh) X(reducev) X(copy) X(pngsave_buffer)

void close_shared_library(void* handle);

struct VipsLibrary {
#define ORVIK_VIPS_POINTER(name) decltype(&::vips_##name) name = nullptr;
    ORVIK_VIPS_FUNCTIONS(ORVIK_VIPS_POINTER)
#undef ORVIK_VIPS_POINTER
    Handle<void, close_shared_library> handle;
};

// Opens the library by its soname and binds every function above; a library
// or function that is missing is the error text.
Result<VipsLibrary> open_vips_library(const char* soname);

// The program's copy, opened by the first caller on any thread and kept for
// the run; every later caller gets the first outcome.
const Result<VipsLibrary>& vips_library();

}  // namespace orvik::platform
