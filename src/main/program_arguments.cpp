/*
 * Parses the command line into flags. --automation counts only when allowed, and --install and
 * --trigger only as the sole argument, so `--install --trigger` rejects both. Any other argument
 * is reported on stderr and clears ok, while parsing goes on.
 */
#include "main/program_arguments.hpp"

#include <cstdio>
#include <cstring>

namespace orvik {

ProgramArguments parse_program_arguments(int argc, char** argv, bool automation_allowed) {
    ProgramArguments a;
    for (int i = 1; i < argc; ++i) {
        if (automation_allowed && std::strcmp(argv[i], "--automation") == 0) {
            a.automation = true;
            continue;
        }
        if (std::strcmp(argv[i], "--install") == 0 && argc == 2) {
            a.install = true;
            continue;
        }
        if (std::strcmp(argv[i], "--trigger") == 0 && argc == 2) {
            a.trigger = true;
            continue;
        }
        std::fprintf(stderr, "orvik-ai: unexpected argument `%s` (the program takes no arguments but --install or --trigger)\n",
                     argv[i]);
        a.ok = false;
    }
    return a;
}

}  // namespace orvik
