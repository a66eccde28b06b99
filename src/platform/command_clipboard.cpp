/*
 * Runs the reader or writer command through the ProcessRunner. Each request is built from an argv
 * vector whose first entry is the program. A read returns the captured standard output; a write
 * sends the bytes on standard input and captures nothing.
 */
#include "platform/command_clipboard.hpp"

#include <utility>

namespace orvik::platform {
namespace {

ProcessRequest request_for(const std::vector<std::string>& argv) {
    ProcessRequest r;
    // An empty vector makes at() throw std::out_of_range.
    r.program = argv.at(0);
    r.args.assign(argv.begin() + 1, argv.end());
    return r;
}

}  // namespace

CommandClipboard::CommandClipboard(ProcessRunner& runner, std::vector<std::string> read_argv,
                                   std::vector<std::string> write_argv)
    : runner_(runner), read_argv_(std::move(read_argv)), write_argv_(std::move(write_argv)) {}

Result<std::string> CommandClipboard::read() {
    auto out = runner_.run(request_for(read_argv_));
    // Only a failed run is an error.
    if (!out) return out.take_error();
    return std::move(out->out);
}

Status CommandClipboard::write(std::string_view bytes) {
    ProcessRequest r = request_for(write_argv_);
    r.input = std::string(bytes);
    r.capture_output = false;
    auto out = runner_.run(r);
    if (!out) return out.take_error();
    return {};
}

}  // namespace orvik::platform
