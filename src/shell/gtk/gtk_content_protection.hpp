#pragma once

namespace orvik::gtk {

// Whether windows can be kept out of screen capture and sharing here. Neither
// X11 nor Wayland lets a client exclude its windows: any X client can read any
// window, and Wayland capture goes through the compositor and its portals.
constexpr bool content_protection_supported() { return false; }

}  // namespace orvik::gtk
