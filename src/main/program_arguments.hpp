// The program's command line: nothing, `--install`, `--trigger` (summon the
// running instance), or (test builds only) `--automation`.
#pragma once

namespace orvik {

struct ProgramArguments {
    bool automation = false;
    bool install = false;
    bool trigger = false;
    bool ok = true;  // false: an unexpected argument, already reported on stderr
};

ProgramArguments parse_program_arguments(int argc, char** argv, bool automation_allowed);

}  // namespace orvik
