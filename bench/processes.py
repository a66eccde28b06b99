"""A program's process tree, for the benchmarks that measure its processes."""

import subprocess


def descendants(pid):
    """Every process below `pid`: the program's web, network and helper processes."""
    out = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout.split()
    pids = [int(p) for p in out]
    for p in list(pids):
        pids += descendants(p)
    return pids


def comm(pid):
    """The process's command name, or "?" once it has gone."""
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"
