/*
 * Builds the X11 backend on one shared connection, opened first or left null with its reason in
 * display_error_, which is declared before conn_ and so exists when open_connection writes it.
 * Every X11 service gets that same connection, and the Desktop bundle is built last from
 * references to them, using the caller's workspace or window list instead of the X11 ones when the
 * options give them.
 */
#include "platform/linux/linux_desktop.hpp"

namespace orvik::platform::linux_x11 {
namespace {

// A non-empty Wayland reason skips the open attempt; either way a null answer leaves the reason in
// error_text.
std::shared_ptr<X11Connection> open_connection(const std::string& no_x11_reason, std::string& error_text) {
    if (!no_x11_reason.empty()) {
        error_text = no_x11_reason;
        return nullptr;
    }
    auto c = X11Connection::open();
    if (c) return std::move(*c);
    error_text = c.error();
    return nullptr;
}

}  // namespace

LinuxDesktop::LinuxDesktop(LinuxDesktopOptions options)
    : conn_(open_connection(options.no_x11_reason, display_error_)),
      windows_(conn_),
      workspace_(conn_),
      accessibility_([this]() -> std::optional<std::int32_t> {
          // This reads desktop_, which is constructed after accessibility_, so it may only be
          // called once construction has finished, as start() in the body is.
          auto app = desktop_.workspace.frontmost_application();
          if (!app) return std::nullopt;
          return app->pid;
      }),
      pointer_(conn_),
      keyboard_(conn_),
      clipboard_(conn_),
      activator_(conn_, display_error_),
      permissions_(options.data_folder, std::move(options.permission_hooks)),
      screenshots_(conn_, display_error_, options.data_folder),
      desktop_{options.windows ? *options.windows : windows_, options.workspace ? *options.workspace : workspace_,
               accessibility_, pointer_, keyboard_, clipboard_, processes_, activator_, permissions_, clock_} {
    // A scale source is installed only on a real connection.
    if (conn_ && options.scale_factor) conn_->set_scale_source(std::move(options.scale_factor));
    // Focus changes are followed from the start when the accessibility bus is
    // up; otherwise from the first use after it comes up.
    accessibility_.start();
}

}  // namespace orvik::platform::linux_x11
