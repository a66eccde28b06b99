"""PSS of a group of processes as if nothing else on the machine ran.

The kernel's PSS splits a shared page among every process that maps it, so
the program's figure drops whenever another WebKit program (a test, another
build) maps the same library pages, and rises again when it quits. Here a
page is split only among the group's own processes: the figure is what the
program costs on a machine of its own, whatever else is running. Reading
physical page numbers from /proc/PID/pagemap needs root (CAP_SYS_ADMIN).
"""

import re

PAGE = 4096
PRESENT = 1 << 63
PFN_MASK = (1 << 55) - 1
CHUNK = 1 << 16  # pagemap entries read at once
_ZERO = bytes(8 * CHUNK)
HEADER = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) (\S{4}) \S+ \S+ \S+\s*(.*)$")


def read_smaps(pid):
    """Mappings of a process: start, end, perm, name, kernel pss and rss (KiB)."""
    out, cur = [], None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            m = HEADER.match(line)
            if m:
                cur = {"start": int(m[1], 16), "end": int(m[2], 16), "perm": m[3], "name": m[4].strip(), "pss": 0,
                       "rss": 0}
                out.append(cur)
            elif cur is not None and line.startswith(("Pss:", "Rss:")):
                cur["pss" if line[0] == "P" else "rss"] = int(line.split()[1])
    return out


def _frames(pagemap, start, end):
    """Physical frame numbers of the present pages of [start, end)."""
    frames = []
    first, last = start // PAGE, end // PAGE
    for at in range(first, last, CHUNK):
        n = min(CHUNK, last - at)
        pagemap.seek(at * 8)
        raw = pagemap.read(n * 8)
        if raw == _ZERO[: len(raw)]:
            continue
        for entry in memoryview(raw).cast("Q"):
            if entry & PRESENT:
                frames.append(entry & PFN_MASK)
    return frames


def own_pss(pids):
    """{pid: mappings}, each mapping with `own` = its PSS in KiB counting only
    the sharing among `pids`. Returns None when frame numbers are hidden."""
    maps, frames_of = {}, {}
    counts = {}
    for pid in pids:
        maps[pid] = read_smaps(pid)
        with open(f"/proc/{pid}/pagemap", "rb", buffering=0) as pagemap:
            for i, m in enumerate(maps[pid]):
                if m["rss"] == 0 or m["name"] == "[vsyscall]":
                    continue
                frames = _frames(pagemap, m["start"], m["end"])
                if frames and not any(frames):
                    return None  # no CAP_SYS_ADMIN: every frame number reads as 0
                frames_of[(pid, i)] = frames
                for f in frames:
                    counts[f] = counts.get(f, 0) + 1
    for (pid, i), frames in frames_of.items():
        maps[pid][i]["own"] = sum(PAGE / counts[f] for f in frames) / 1024
    for pid in pids:
        for m in maps[pid]:
            m.setdefault("own", 0.0)
    return maps
