#!/usr/bin/env python3
"""Longest stall of the main loop while the sign-in credential is read, with
a working keyring and with one that hangs (a stand-in holding the Secret
Service's name that answers every call after DELAY seconds). Each read runs
both ways: the blocking libsecret lookup the program used to make on its main
loop, and the program's CredentialKeeper. Figures only. Run inside a desktop
session from a test build:

    tests/integration/desktop-session.sh -- /usr/bin/python3 bench/keyring_stall.py build/test [DELAY] [RUNS]
"""

import json
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "integration"))
from test_credential_store import secret_service_pid, start_keyring  # noqa: E402
import orvik_harness as h  # noqa: E402


def probe(build, mode, runs):
    out = [json.loads(subprocess.run([os.path.join(build, "bench", "orvik_keyring_stall_probe"), mode],
                                     capture_output=True, text=True, check=True).stdout) for _ in range(runs)]
    return [o["read_ms"] for o in out], [o["longest_stall_ms"] for o in out]


def report(keyring, build, runs):
    for mode, name in (("sync", "blocking lookup (before)"), ("async", "CredentialKeeper (after)")):
        reads, stalls = probe(build, mode, runs)
        print(f"{keyring:28} {name:26} read median {statistics.median(reads):8.1f} ms   "
              f"longest stall median {statistics.median(stalls):8.1f} ms, max {max(stalls):8.1f} ms ({runs} runs)")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/test"
    delay = float(sys.argv[2]) if len(sys.argv) > 2 else 2.0
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    report("working keyring", build, runs)

    keyring = secret_service_pid()
    if keyring:
        os.kill(keyring, 15)
        h.wait_for(lambda: secret_service_pid() is None, what="the keyring to leave the bus")
    standin = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "..", "tests", "integration",
                                                                 "secret_service_standin.py"), "--delay", str(delay)],
                               stdout=subprocess.PIPE, text=True)
    try:
        assert standin.stdout.readline().strip() == "ready"
        report(f"keyring hanging {delay:g} s", build, runs)
    finally:
        standin.terminate()
        standin.wait(10)
        if keyring:
            start_keyring()


if __name__ == "__main__":
    main()
