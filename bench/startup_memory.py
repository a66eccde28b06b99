#!/usr/bin/env python3
"""Start-up time to all three pages loaded, idle memory of the whole program
(PSS of the UI process and every WebKit process) and the number of WebKit web
processes. Run inside a desktop session:

    tests/integration/desktop-session.sh -- python3 bench/startup_memory.py BINARY [RUNS]
"""

import datetime
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

LOADED = re.compile(r"^\[(\S+)\]\[INFO\]\[shell\] page loaded in window `(\w+)`")


def children(pid):
    out = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout.split()
    pids = [int(p) for p in out]
    for p in list(pids):
        pids += children(p)
    return pids


def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def one_run(binary):
    home = tempfile.mkdtemp(prefix="orvik-bench-")
    env = dict(os.environ, XDG_DATA_HOME=f"{home}/data", XDG_CONFIG_HOME=f"{home}/config", XDG_CACHE_HOME=f"{home}/cache")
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
        procs = [proc.pid] + children(proc.pid)
        by_name = {}
        for p in procs:
            by_name.setdefault(comm(p), []).append(pss_kb(p))
        return startup_ms, by_name
    finally:
        proc.terminate()
        proc.wait(10)


def main():
    binary = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    times, totals, web = [], [], []
    for _ in range(runs):
        ms, by_name = one_run(binary)
        times.append(ms)
        totals.append(sum(sum(v) for v in by_name.values()) / 1024)
        web.append(len(by_name.get("WebKitWebProces", [])))
        last = by_name
    print(f"start to all three pages loaded: median {statistics.median(times):.0f} ms "
          f"(min {min(times):.0f}, max {max(times):.0f}, {runs} runs)")
    print(f"idle PSS, whole program: median {statistics.median(totals):.1f} MiB")
    for name, vals in sorted(last.items()):
        print(f"  {name}: {len(vals)} process(es), {sum(vals) / 1024:.1f} MiB")
    print(f"WebKit web processes: {sorted(set(web))}")


if __name__ == "__main__":
    main()
