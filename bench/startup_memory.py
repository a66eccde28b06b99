#!/usr/bin/env python3
"""Start-up time to all three pages loaded, idle memory of the whole program
(PSS of the UI process and every WebKit process) and the number of WebKit web
processes. Run inside a desktop session:

    tests/integration/desktop-session.sh -- python3 bench/startup_memory.py BINARY... [RUNS]

With several binaries (the program and the floor program, or two builds) the
runs alternate between them and each gets its own summary.

The kernel's PSS shares library pages with every other process that maps
them, so it drops while other WebKit programs run (tests, other builds);
each run says how many other processes mapping WebKit were up, and the median of
the runs with none is printed apart. Run as root, it also prints the
program's own PSS (own_pss.py), which no other program moves: compare
settings by that one.

Each run starts with a fresh profile, as a first start (the welcome window
shown). With ORVIK_BENCH_RETURNING=1 the profile says onboarding is done, as
on every later start (only the hidden windows).
"""

import datetime
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

from own_pss import own_pss
from processes import comm, descendants

LOADED = re.compile(r"^\[(\S+)\]\[INFO\]\[shell\] page loaded in window `(\w+)`")


def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def foreign_webkit(ours):
    """Other processes on the machine that map WebKit's library."""
    n = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in ours:
            continue
        try:
            with open(f"/proc/{entry}/maps") as f:
                n += "libwebkit2gtk" in f.read()
        except OSError:
            pass
    return n


def one_run(binary):
    home = tempfile.mkdtemp(prefix="orvik-bench-")
    env = dict(os.environ, XDG_DATA_HOME=f"{home}/data", XDG_CONFIG_HOME=f"{home}/config", XDG_CACHE_HOME=f"{home}/cache")
    if os.environ.get("ORVIK_BENCH_RETURNING") == "1":
        os.makedirs(f"{home}/data/ai.orvik.desktop")
        with open(f"{home}/data/ai.orvik.desktop/store.json", "w") as f:
            json.dump({"welcomeCompleted": True}, f)
    start = datetime.datetime.now(datetime.timezone.utc)
    proc = subprocess.Popen([binary], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    loaded = {}
    try:
        for line in proc.stdout:
            m = LOADED.match(line)
            if m:
                loaded[m.group(2)] = datetime.datetime.fromisoformat(m.group(1).replace("Z", "+00:00"))
                if len(loaded) == 3:
                    break
        startup_ms = (max(loaded.values()) - start).total_seconds() * 1000
        time.sleep(5)  # idle
        procs = [proc.pid] + descendants(proc.pid)
        by_name = {}
        # The started process is the UI one, whatever its name (the floor program's too).
        name = {p: "UI" if p == proc.pid else comm(p) for p in procs}
        for p in procs:
            by_name.setdefault(name[p], []).append(pss_kb(p))
        maps = own_pss(procs)
        own = {}
        if maps is not None:
            for p in procs:
                own.setdefault(name[p], []).append(sum(m["own"] for m in maps[p]))
        return startup_ms, by_name, own, foreign_webkit(procs)
    finally:
        proc.terminate()
        proc.wait(10)


def report(binary, results):
    times = [r[0] for r in results]
    totals = [sum(sum(v) for v in r[1].values()) / 1024 for r in results]
    clean = [t for t, r in zip(totals, results) if r[3] == 0]
    owns = [sum(sum(v) for v in r[2].values()) / 1024 for r in results if r[2]]
    print(f"\n{binary}")
    print(f"start to all three pages loaded: median {statistics.median(times):.0f} ms "
          f"(min {min(times):.0f}, max {max(times):.0f}, {len(times)} runs)")
    print(f"idle PSS, whole program: median {statistics.median(totals):.1f} MiB")
    if clean:
        print(f"idle PSS, runs with no other WebKit program up: median {statistics.median(clean):.1f} MiB "
              f"({len(clean)} of {len(results)} runs)")
    if owns:
        print(f"idle own PSS, whole program: median {statistics.median(owns):.1f} MiB "
              f"(min {min(owns):.1f}, max {max(owns):.1f})")
    # Per process kind, the median over the runs.
    names = sorted({name for r in results for name in r[1]})
    for name in names:
        pss = statistics.median(sum(r[1].get(name, [])) / 1024 for r in results)
        count = max(len(r[1].get(name, [])) for r in results)
        own_text = f", own {statistics.median(sum(r[2].get(name, [])) / 1024 for r in results):.1f} MiB" if owns else ""
        print(f"  {name}: {count} process(es), {pss:.1f} MiB{own_text}")
    print(f"WebKit web processes: {sorted({len(r[1].get('WebKitWebProces', [])) for r in results})}")


def main():
    # BINARY... [RUNS]: several binaries are started in turn, run after run, so a
    # busy moment of the machine falls on each of them alike.
    args = sys.argv[1:]
    runs = int(args.pop()) if len(args) > 1 and args[-1].isdigit() else 5
    results = {binary: [] for binary in args}
    for n in range(runs):
        for binary in args:
            result = one_run(binary)
            results[binary].append(result)
            ms, by_name, own, foreign = result
            total = sum(sum(v) for v in by_name.values()) / 1024
            own_total = sum(sum(v) for v in own.values()) / 1024 if own else None
            print(f"run {n + 1} {os.path.basename(binary)}: {ms:.0f} ms, {total:.1f} MiB PSS"
                  + (f", own {own_total:.1f} MiB" if own else "") + f", {foreign} other WebKit processes up",
                  flush=True)
    for binary in args:
        report(binary, results[binary])


if __name__ == "__main__":
    main()
