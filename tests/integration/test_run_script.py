"""scripts/run's own duties around the program, with stand-ins for the program and
the reference service in a copy of the tree (setup and the build do nothing): the
service stops whenever the program has ended, and a port already taken is refused."""

import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PORT = 8787

# Listens on the port it is given and writes its pid where the test looks.
SERVICE = """#!/usr/bin/env python3
import os, socket, sys, time
port = int(sys.argv[sys.argv.index("--port") + 1])
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", port))
s.listen()
with open(os.environ["STANDIN_PIDS"], "a") as f:
    f.write(f"{os.getpid()}\\n")
while True:
    time.sleep(1)
"""


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie of ours counts as gone.
    with open(f"/proc/{pid}/stat") as f:
        return f.read().split(")")[-1].split()[0] != "Z"


class RunScript(unittest.TestCase):
    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix="orvik-run-")
        self.addCleanup(shutil.rmtree, self.tree, ignore_errors=True)
        os.makedirs(os.path.join(self.tree, "scripts"))
        shutil.copy(os.path.join(REPO, "scripts", "run"), os.path.join(self.tree, "scripts", "run"))
        self.write("scripts/setup", "#!/bin/sh\nexit 0\n")
        self.write("bin/cmake", "#!/bin/sh\nexit 0\n")
        self.write("build/release/devservice/orvik-devservice", SERVICE)
        self.pids = os.path.join(self.tree, "service-pids")
        self.env = dict(os.environ, PATH=os.path.join(self.tree, "bin") + os.pathsep + os.environ["PATH"],
                        STANDIN_PIDS=self.pids, XDG_DATA_HOME=os.path.join(self.tree, "data"))
        self.env.pop("ORVIK_NO_DEVSERVICE", None)
        self.addCleanup(self.stop_leftovers)

    def stop_leftovers(self):
        # What a faulty script left behind must not hold the port for the next test.
        for pid in self.service_pids():
            if alive(pid):
                os.kill(pid, 15)

    def write(self, path, text):
        full = os.path.join(self.tree, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
        os.chmod(full, 0o755)

    def program(self, status):
        """The program stand-in: it waits for the service, as a user's session would, then quits."""
        self.write("build/release/src/main/orvik-ai",
                   '#!/bin/sh\ni=0\nwhile [ ! -s "$STANDIN_PIDS" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done\n'
                   f'exit {status}\n')

    def run_script(self):
        return subprocess.run(["bash", os.path.join(self.tree, "scripts", "run")], env=self.env,
                              capture_output=True, text=True, timeout=60)

    def service_pids(self):
        if not os.path.exists(self.pids):
            return []
        with open(self.pids) as f:
            return [int(line) for line in f.read().split()]

    def test_the_service_stops_when_the_program_has_quit_whatever_its_status(self):
        for status in (0, 3):
            with self.subTest(status=status):
                self.program(status)
                self.stop_leftovers()
                if os.path.exists(self.pids):
                    os.remove(self.pids)
                run = self.run_script()
                self.assertEqual(run.returncode, status, run.stderr)
                [pid] = self.service_pids()
                deadline = time.monotonic() + 5
                while alive(pid) and time.monotonic() < deadline:
                    time.sleep(0.1)
                self.assertFalse(alive(pid), "the reference service outlived scripts/run")

    def test_a_port_in_use_is_refused_with_a_message_and_nothing_is_started(self):
        self.program(0)
        with socket.socket() as taken:
            taken.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            taken.bind(("127.0.0.1", PORT))
            taken.listen()
            run = self.run_script()
        self.assertEqual(run.returncode, 1)
        self.assertIn(f"something already listens on 127.0.0.1:{PORT}", run.stderr)
        self.assertIn("ORVIK_NO_DEVSERVICE=1", run.stderr)
        self.assertEqual(self.service_pids(), [])


if __name__ == "__main__":
    unittest.main()
