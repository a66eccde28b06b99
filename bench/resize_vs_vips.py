#!/usr/bin/env python3
"""resize_image against the `vips` command-line tool on the same 4000x3000 PNG,
both timed in one run of the desktop benchmark; prints each median and the
ratio (ours / vips). Wall-clock figures: on a shared machine compare the ratio,
not the milliseconds.

    python3 bench/resize_vs_vips.py build/release [REPETITIONS]
"""

import json
import os
import subprocess
import sys


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    reps = sys.argv[2] if len(sys.argv) > 2 else "5"
    binary = os.path.join(build, "bench", "orvik_bench_desktop")
    out = subprocess.run(
        [binary, "--benchmark_filter=ResizeImageBytes_4000|VipsCommandLine_4000",
         f"--benchmark_repetitions={reps}", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            medians[b["run_name"].split("/")[0]] = b["real_time"]
    ours = medians["BM_ResizeImageBytes_4000x3000"]
    vips = medians["BM_VipsCommandLine_4000x3000"]
    print(f"resize_image_bytes 4000x3000 -> 2000x1500: median {ours:.0f} ms")
    print(f"vips reduce (command line, same file):     median {vips:.0f} ms")
    print(f"ratio resize_image / vips: {ours / vips:.2f}")


if __name__ == "__main__":
    main()
