// The system clipboard as raw bytes of text.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvik::platform {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The clipboard's text as raw bytes (empty when it holds no text); fails
    // only when the reader cannot be run.
    virtual Result<std::string> read() = 0;
    // Fails when the writer cannot be started, written to or waited for.
    virtual Status write(std::string_view bytes) = 0;
};

}  // namespace orvik::platform
