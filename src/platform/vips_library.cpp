#include "platform/vips_library.hpp"

#include <dlfcn.h>

#include <string>

namespace orvik::platform {
namespace {

// The soname of every libvips 8 release (the build checks the major version).
constexpr const char* kVipsSoname = "libvips.so.42";

Error load_failure() {
    const char* why = dlerror();
    return error(std::string("The image library could not be loaded: ") + (why ? why : "unknown reason"));
}

}  // namespace

void close_shared_library(void* handle) { dlclose(handle); }

Result<VipsLibrary> open_vips_library(const char* soname) {
    VipsLibrary lib;
    // Once started the library has registered its object types with GObject,
    // which outlive any handle: it must never be unloaded.
    lib.handle = Handle<void, close_shared_library>(dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
    if (!lib.handle) return load_failure();
#define ORVIK_VIPS_BIND(name)                                                                     \
    lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(lib.handle.get(), "vips_" #name)); \
    if (!lib.name) return load_failure();
    ORVIK_VIPS_FUNCTIONS(ORVIK_VIPS_BIND)
#undef ORVIK_VIPS_BIND
    return lib;
}

const Result<VipsLibrary>& vips_library() {
    static const Result<VipsLibrary> library = open_vips_library(kVipsSoname);
    return library;
}

}  // namespace orvik::platform
