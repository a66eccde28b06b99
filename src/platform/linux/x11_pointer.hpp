#pragma once

#include <memory>

#include "platform/linux/x11_connection.hpp"
#include "platform/pointer.hpp"

namespace orvik::platform::linux_x11 {

class X11Pointer final : public Pointer {
public:
    explicit X11Pointer(std::shared_ptr<X11Connection> connection);
    std::optional<Point> location() override;

private:
    std::shared_ptr<X11Connection> conn_;
};

}  // namespace orvik::platform::linux_x11
