// The clipboard through two external programs: a reader that prints the
// clipboard's text and a writer that takes it on standard input
// (pbpaste / pbcopy on macOS, xclip on Linux).
#pragma once

#include <string>
#include <vector>

#include "platform/clipboard.hpp"
#include "platform/process_runner.hpp"

namespace orvik::platform {

class CommandClipboard final : public Clipboard {
public:
    // argv[0] is the program; both must be non-empty.
    CommandClipboard(ProcessRunner& runner, std::vector<std::string> read_argv, std::vector<std::string> write_argv);

    // The reader's standard output; its exit status is not looked at (a reader
    // that exits non-zero on an empty clipboard reads as empty text).
    Result<std::string> read() override;
    // The writer's exit status is not looked at either.
    Status write(std::string_view bytes) override;

private:
    ProcessRunner& runner_;
    std::vector<std::string> read_argv_;
    std::vector<std::string> write_argv_;
};

}  // namespace orvik::platform
