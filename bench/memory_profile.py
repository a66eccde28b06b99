#!/usr/bin/env python3
"""Where the idle program's memory sits: PSS of the UI process, the web
process, the network process and the sandbox's helpers (bwrap, the D-Bus
proxy), summed by kind of mapping, with thread and malloc arena counts. The
PSS is the program's own (own_pss.py: shared pages split only among the
program's processes), so other WebKit programs running at the same time do
not lower it; the kernel's PSS is printed beside it. Run as root inside a
desktop session:

    tests/integration/desktop-session.sh -- python3 bench/memory_profile.py BINARY [SECONDS...]

It starts the program, waits until all three pages have loaded and then
profiles after each of SECONDS of idling (default: 5, the moment
startup_memory.py measures, and 30). With ORVIK_PROFILE_DUMP=DIR set it also
copies every process's smaps there.
"""

import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from own_pss import own_pss, read_smaps
from processes import comm, descendants

LOADED = re.compile(r"^\[\S+\]\[INFO\]\[shell\] page loaded in window `(\w+)`")
MIB = 1024
# glibc places each secondary arena's heap at a multiple of this.
ARENA_HEAP = 64 << 20

PROCESSES = {"orvik-ai": "UI", "WebKitWebProces": "web", "WebKitNetworkPr": "network"}

GL = ("libLLVM", "swrast_dri", "libgallium", "libGL", "libEGL", "libgbm", "libglapi", "libz3", "libdrm", "libepoxy")
SPEECH = ("libflite", "libspiel", "libespeak")
# libvips and the image format libraries it links: mapped from the first resize_image on.
VIPS = ("libvips", "libOpenEXR", "libImath", "libIex", "libIlmThread", "libhdf5", "libfftw3", "libcfitsio", "libmatio",
        "libgsf", "libopenjp2", "libtiff", "libexif", "libimagequant", "libcgif", "libLerc", "libjbig", "libsz",
        "libaec", "libspng", "libpoppler", "libMagick", "libheif", "libgomp")
MEDIA = ("libgst", "libav", "libsw", "librav1e", "libdav1d", "libaom", "libvpx", "libx26", "libwebp", "libavif",
         "libjxl", "libheif", "liborc", "libopus", "libvorbis")
TOOLKIT = ("libgtk-3", "libgdk-3", "libgdk_pixbuf", "libglib", "libgobject", "libgio", "libcairo", "libpango",
           "libharfbuzz", "libfreetype", "libfontconfig", "libatk", "libatspi", "libX", "libxcb", "libayatana",
           "libdbusmenu", "libpixman", "libpng", "libjpeg", "libepoxy")


def thread_stack_pointers(pid):
    """Stack pointer of each thread that sits in a system call (idle threads do)."""
    sps = []
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/syscall") as f:
                fields = f.read().split()
        except OSError:
            continue
        if len(fields) >= 8 and fields[0] not in ("running", "-1"):
            sps.append(int(fields[-2], 16))
    return sps


def library_kind(base):
    if base.startswith("libwebkit2gtk"):
        return "lib WebKit"
    if base.startswith("libjavascriptcore"):
        return "lib JavaScriptCore"
    if base.startswith("libicu"):
        return "lib ICU (+ data)"
    if base.startswith(GL):
        return "lib GL/llvmpipe (Mesa, LLVM)"
    if base.startswith("librsvg"):
        return "lib librsvg (SVG icons)"
    if base.startswith(VIPS):
        return "lib libvips + its image format libraries"
    if base.startswith(SPEECH):
        return "lib speech (flite voices)"
    if base.startswith(MEDIA):
        return "lib media codecs (GStreamer, av*)"
    if base.startswith(TOOLKIT):
        return "lib GTK/GLib/cairo/fonts/X"
    if base.startswith(("libc.so", "libstdc++", "libm.so", "ld-linux", "libgcc")):
        return "lib C/C++ runtime"
    return "lib other"


def classify(maps, stack_sps, field):
    """`field` (KiB) summed by kind; secondary arena count."""
    kinds = collections.Counter()
    arenas = 0
    for i, m in enumerate(maps):
        name, perm, size = m["name"], m["perm"], m["end"] - m["start"]
        nxt = maps[i + 1] if i + 1 < len(maps) else None
        if name == "[heap]":
            kind = "malloc main arena [heap]"
        elif name == "[stack]" or any(m["start"] <= sp < m["end"] for sp in stack_sps):
            kind = "thread stacks"
        elif name.startswith(("/memfd:", "/dev/shm", "/SYSV")) or perm[3] == "s" and not name.startswith("/usr"):
            kind = f"shared memory {name.split(' ')[0]}"
        elif re.search(r"\.(ttf|otf|ttc|pfb|pfa|woff2?)$", name, re.I):
            kind = "font files"
        elif "fontconfig" in name:
            kind = "fontconfig caches"
        elif ".so" in name:
            kind = library_kind(os.path.basename(name))
        elif name.startswith("/"):
            kind = "program binaries" if os.access(name, os.X_OK) else "other files (locale, icons, mime)"
        elif name.startswith("["):
            kind = "kernel ([vdso] ...)"
        elif perm == "rwxp":
            kind = "anon rwx: JavaScriptCore JIT pool"
        elif m["start"] % ARENA_HEAP == 0 and perm == "rw-p" and (
                size == ARENA_HEAP or (nxt and nxt["perm"] == "---p" and nxt["end"] - m["start"] == ARENA_HEAP)):
            kind = "malloc secondary arenas"
            arenas += 1
        elif size >= 256 << 20:
            kind = "anon >=256 MiB reservations (JSC gigacage/libpas)"
        elif size > 8 << 20:
            kind = "anon 8-256 MiB"
        elif size > 1 << 20:
            kind = "anon 1-8 MiB"
        elif size > 128 << 10:
            kind = "anon 128 KiB-1 MiB"
        else:
            kind = "anon <=128 KiB"
        kinds[kind] += m[field]
    return kinds, arenas


def snapshot(root, dump_dir, tag):
    pids = [root] + descendants(root)
    # The process started is the UI process, whatever its name (the floor program's too).
    role_of = {pid: "UI" if pid == root else PROCESSES.get(comm(pid), "helpers") for pid in pids}
    if dump_dir:
        for pid in pids:
            shutil.copy(f"/proc/{pid}/smaps", os.path.join(dump_dir, f"smaps.{tag}.{role_of[pid]}.{pid}"))
    maps = own_pss(pids)
    field = "own"
    if maps is None:
        print("(physical pages are hidden without root: kernel PSS, which depends on other programs)")
        maps, field = {pid: read_smaps(pid) for pid in pids}, "pss"
    table = collections.defaultdict(collections.Counter)
    libs = collections.defaultdict(collections.Counter)
    threads, arenas, totals, kernel = (collections.Counter() for _ in range(4))
    for pid in pids:
        role = role_of[pid]
        kinds, n_arenas = classify(maps[pid], thread_stack_pointers(pid), field)
        table[role].update(kinds)
        for m in maps[pid]:
            if ".so" in m["name"]:
                libs[role][os.path.basename(m["name"])] += m[field]
        arenas[role] += n_arenas + 1
        threads[role] += len(os.listdir(f"/proc/{pid}/task"))
        totals[role] += sum(m[field] for m in maps[pid])
        kernel[role] += sum(m["pss"] for m in maps[pid])
    return table, libs, threads, arenas, totals, kernel


def print_table(title, table, libs, threads, arenas, totals, kernel):
    roles = [r for r in ("UI", "web", "network", "helpers") if r in table]
    print(f"\n{title}")
    print(f"{'own PSS, MiB':<52}" + "".join(f"{r:>9}" for r in roles) + f"{'all':>9}")
    kinds = sorted({k for r in roles for k in table[r]}, key=lambda k: -sum(table[r][k] for r in roles))
    for k in kinds:
        vals = [table[r][k] / MIB for r in roles]
        if sum(vals) < 0.2:
            continue
        print(f"{k:<52}" + "".join(f"{v:>9.1f}" for v in vals) + f"{sum(vals):>9.1f}")
    print(f"{'total':<52}" + "".join(f"{totals[r] / MIB:>9.1f}" for r in roles) + f"{sum(totals.values()) / MIB:>9.1f}")
    print(f"{'kernel PSS (shares with other programs)':<52}" + "".join(f"{kernel[r] / MIB:>9.1f}" for r in roles)
          + f"{sum(kernel.values()) / MIB:>9.1f}")
    print(f"{'threads':<52}" + "".join(f"{threads[r]:>9}" for r in roles))
    print(f"{'malloc arenas (main + secondary)':<52}" + "".join(f"{arenas[r]:>9}" for r in roles))
    print("\nlibraries of 1 MiB or more in one process, MiB")
    names = sorted({n for r in roles for n in libs[r]}, key=lambda n: -sum(libs[r][n] for r in roles))
    for n in names:
        vals = [libs[r][n] / MIB for r in roles]
        if max(vals) >= 1.0:
            print(f"{n:<52}" + "".join(f"{v:>9.1f}" for v in vals) + f"{sum(vals):>9.1f}")


def main():
    binary = sys.argv[1]
    delays = [float(s) for s in sys.argv[2:]] or [5.0, 30.0]
    dump_dir = os.environ.get("ORVIK_PROFILE_DUMP")
    if dump_dir:
        os.makedirs(dump_dir, exist_ok=True)
    home = tempfile.mkdtemp(prefix="orvik-profile-")
    env = dict(os.environ, XDG_DATA_HOME=f"{home}/data", XDG_CONFIG_HOME=f"{home}/config",
               XDG_CACHE_HOME=f"{home}/cache")
    proc = subprocess.Popen([binary], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        loaded = set()
        for line in proc.stdout:
            m = LOADED.match(line)
            if m:
                loaded.add(m[1])
                if len(loaded) == 3:
                    break
        # Keep reading so the program never blocks on a full pipe.
        threading.Thread(target=lambda: [None for _ in proc.stdout], daemon=True).start()
        t0 = time.monotonic()
        for delay in sorted(delays):
            time.sleep(max(0.0, t0 + delay - time.monotonic()))
            print_table(f"{delay:g} s after all three pages loaded", *snapshot(proc.pid, dump_dir, f"{delay:g}s"))
    finally:
        proc.terminate()
        proc.wait(10)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
