#!/usr/bin/env python3
"""Runs every command of the README's code blocks (```sh) and fails when one fails.

    readme_commands_test.py <source folder> <build folder> <app_readme_gpu_tests>

Each block runs as one bash script in the source folder (so that `source` reaches the lines after it),
with HOME and XDG_DATA_HOME in a folder of the test's own, "/tmp/" in another, and the build folder
of this run in place of "build/release/" (the folder scripts/run builds) and "build/plain". A line no rule below knows
fails the test, so that the README cannot show a command nobody runs. The costly ones run a cheaper
equivalent:
- "scripts/run [ARGUMENTS]" ends in starting the game with the arguments in the data folder: the test
  program app_readme_gpu_tests does that in its process under its own X server, and passes when the
  arguments reach their screen (the main menu, the level ready to play, the editor); the script
  itself must parse (bash -n).
- "scripts/test [ARGUMENTS]" builds two folders and runs the suite this test is part of: the script
  must parse, its first check (the layering) must pass and CTest must list this build's tests with
  the arguments.
- "ctest ... -R PATTERN" runs entries that this CTest run holds too: CTest must list at least one of
  this build's tests with the arguments (the entries themselves run beside this one).
- A check of the source tree that scripts/test has passed in this run before its builds (it names them
  in QUILLOW_TREE_CHECKS_PASSED; the tree is the same) must parse and be executable; run by hand,
  without scripts/test, it runs in full.
- "layout-viewer ..." runs until its window closes: its window must show on the test run's X server
  with the program still running; then it is stopped.
- "... level_service.py serve ..." runs until stopped: it is started in the background, and once it
  listens the feeds of every mode are asked for through the services.ini the seed wrote (its host
  names, ports and test CA), as the game asks; then it is stopped.
"""
import json
import os
import re
import shlex
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE, BUILD, GAME = (os.path.abspath(path) for path in sys.argv[1:4])


def readme_blocks():
    """The README's shell code blocks, each a list of (line number, command)."""
    blocks, block = [], None
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as readme:
        for number, line in enumerate(readme, 1):
            if block is None and re.match(r"^```(sh|bash|shell)\s*$", line):
                block = []
            elif block is not None and line.startswith("```"):
                blocks.append(block)
                block = None
            elif block is not None:
                command = line.split(" #", 1)[0].strip() if not line.lstrip().startswith("#") else ""
                if command:
                    block.append((number, command))
    return blocks


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def services_ini(path):
    values = {}
    with open(path, encoding="utf-8") as file:
        for line in file:
            if "=" in line:
                key, value = line.split("=", 1)
                values[key.strip()] = value.strip()
    return values


def fetch_feeds(folder_ini):
    """Every mode's feeds from the service that the services.ini names, as the game connects: the
    host name in TLS, checked against the test CA, over the connect_to address."""
    ini = services_ini(folder_ini)
    host = ini["level_service"]
    route = next(entry for entry in ini["connect_to"].split() if entry.startswith(host + ":443:"))
    address, port = route.split(":")[2], int(route.split(":")[3])
    context = ssl.create_default_context(cafile=ini["ca_file"])
    counts = []
    for mode in (0, 1, 2):
        with socket.create_connection((address, port), timeout=30) as raw, \
                context.wrap_socket(raw, server_hostname=host) as tls:
            tls.sendall(f"GET /api/feeds?gameMode={mode} HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n\r\n"
                        .encode())
            reply = b""
            while chunk := tls.recv(65536):
                reply += chunk
        head, _, body = reply.partition(b"\r\n\r\n")
        if b" 200 " not in head.split(b"\r\n")[0]:
            raise AssertionError(f"the feeds of mode {mode}: {head[:80]!r}")
        counts.append(max(feed["CountOfLevels"] for feed in json.loads(body)))
    return counts


class ReadmeCommands(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="readme-")
        self.home = os.path.join(self.work, "home")
        self.tmp = os.path.join(self.work, "tmp")
        os.makedirs(self.home)
        os.makedirs(self.tmp)
        self.environment = dict(os.environ, HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, ".local", "share"))
        self.port = free_port()
        self.services = []

    def tearDown(self):
        for service in self.services:
            service.terminate()
            service.wait(timeout=30)
            service.stderr.close()
        subprocess.run(["rm", "-rf", self.work], check=False)

    def shell(self, script, where):
        result = subprocess.run(["bash", "-euo", "pipefail", "-c", script], cwd=SOURCE, env=self.environment,
                                capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, f"README line {where}: {script}\n{result.stdout[-3000:]}\n"
                                               f"{result.stderr[-3000:]}")
        return result.stdout

    def rewritten(self, command):
        """The command with this run's folders in place of the README's."""
        # The build folder goes in last: it may itself lie under /tmp.
        command = re.sub(r"(?<![\w.])/tmp/", self.tmp + "/", command)
        command = re.sub(r"(?<![\w/])~/", self.home + "/", command)
        return re.sub(r"(?<![\w/.])build/(release|plain)(?=/|\s|$)", lambda _: BUILD, command)

    def game(self, arguments, where):
        words = shlex.split(arguments)
        if len(words) == 2 and words[0] == "--editor":
            words[1] = os.path.join(SOURCE, words[1])
        environment = dict(self.environment, QUILLOW_README_ARGUMENTS=" ".join(words))
        result = subprocess.run([GAME, "--gtest_filter=ReadmeRunGlTest.TheCommandReachesItsScreen"], cwd=BUILD,
                                env=environment, capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, f"README line {where}: scripts/run {arguments}\n{result.stdout[-3000:]}")

    def window(self, command, where):
        """A program that runs until its window closes: its window must show (on the test run's X
        server) with the program still running; then it is stopped."""
        viewer = subprocess.Popen(["bash", "-c", "exec " + command], cwd=SOURCE, env=self.environment,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            shown = subprocess.run(["timeout", "120", "xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                    str(viewer.pid)], env=self.environment, capture_output=True, text=True)
            if viewer.poll() is not None:
                self.fail(f"README line {where}: it ended: {viewer.stderr.read()}")
            self.assertEqual(shown.returncode, 0, f"README line {where}: no window of {command}")
        finally:
            viewer.terminate()
            viewer.wait(timeout=30)
            viewer.stderr.close()

    def serve(self, command, where):
        folder = re.search(r"--folder\s+(\S+)", command)
        self.assertTrue(folder, f"README line {where}: serve without --folder")
        service = subprocess.Popen(["bash", "-c", "exec " + command], cwd=SOURCE, env=self.environment,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.services.append(service)
        ini = os.path.join(folder.group(1), "services.ini")
        deadline = time.monotonic() + 120
        while True:
            if service.poll() is not None:
                self.fail(f"README line {where}: the service ended: {service.stderr.read()}")
            try:
                counts = fetch_feeds(ini)
                break
            except (ConnectionRefusedError, ConnectionResetError):
                self.assertLess(time.monotonic(), deadline, f"README line {where}: the service never listened")
                time.sleep(0.2)
        self.assertTrue(all(count > 0 for count in counts), f"the seeded feeds hold no levels: {counts}")

    @staticmethod
    def parse_check(script):
        """The command that parses a script without running it, by the interpreter its first line names."""
        with open(os.path.join(SOURCE, script), encoding="utf-8") as file:
            first = file.readline()
        if "python" in first:
            return "python3 -c 'import ast, sys; ast.parse(open(sys.argv[1]).read())'"
        return "bash -n"

    def run_block(self, block):
        # The lines not yet run, and the environment set-ups (source) that every later run repeats.
        prelude, pending = [], []

        def flush(where, *more):
            self.shell("\n".join(prelude + pending + list(more) + ["true"]), where)
            pending.clear()

        for number, command in block:
            where = str(number)
            command = self.rewritten(command)
            run = re.fullmatch(r"scripts/run(\s+.*)?", command)
            test = re.fullmatch(r"scripts/test(\s+.*)?", command)
            if run:
                flush(where, "bash -n scripts/run")
                self.game((run.group(1) or "").strip(), where)
            elif test:
                extra = (test.group(1) or "").strip()
                flush(where, "bash -n scripts/test", "python3 scripts/check-layering",
                      f"ctest --test-dir {shlex.quote(BUILD)} -N {extra} | grep -q 'Total Tests: [1-9]'")
            elif re.match(r"python3 tools/level-service/level_service\.py serve\b", command):
                flush(where)
                self.serve(command, where)
            elif re.match(re.escape(BUILD) + r"/tools/layout-viewer/layout-viewer\s", command):
                flush(where)
                self.window(command, where)
            elif re.match(r"python3 tools/level-service/level_service\.py seed\b", command):
                pending.append(f"echo 'README line {where}' >&2; {command} --port {self.port}")
            elif re.match(r"source scripts/test-env\.sh$", command):
                prelude.append(command)
            elif re.fullmatch(r"ctest\s.*", command):
                # -N lists what the arguments pick without running it.
                pending.append(f"echo 'README line {where}' >&2; {command} -N | grep -q 'Total Tests: [1-9]'")
            elif (check := re.fullmatch(r"scripts/(check-[a-z-]+)", command)) and \
                    check.group(1) in os.environ.get("QUILLOW_TREE_CHECKS_PASSED", "").split():
                pending.append(f"echo 'README line {where}' >&2; test -x {command}; "
                               f"{self.parse_check(command)} {command}")
            elif re.match(r"(mkdir -p|cp|scripts/check-[a-z-]+|" + re.escape(BUILD)
                          + r"/tools/[a-z-]+/[a-z-]+)(\s|$)", command):
                # Named before it runs, so that a failure's output shows which line it was.
                pending.append(f"echo 'README line {where}' >&2; {command}")
            else:
                self.fail(f"README line {where}: no rule runs \"{command}\" (tests/scripts/readme_commands_test.py)")
        if pending:
            flush(str(block[-1][0]))

    def test_every_command_of_the_readme_runs(self):
        blocks = readme_blocks()
        self.assertTrue(blocks, "the README shows no command")
        for block in blocks:
            with self.subTest(line=block[0][0]):
                self.run_block(block)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
