#!/usr/bin/env python3
"""tests/support/run-test names the frames of a failed program's sanitizer report: the test run has
the sanitizers print them as addresses (symbolize=0 in scripts/test-env.sh).

    run_test_test.py <run-test> <leak probe>

The probe (tests/support/LeakProbe.cpp, built with the sanitizers) loses a block on purpose."""
import os
import re
import subprocess
import sys
import unittest

RUN_TEST, PROBE = sys.argv[1], sys.argv[2]


class RunTestNamesFrames(unittest.TestCase):
    def run_probe(self, asan_options):
        environment = dict(os.environ, ASAN_OPTIONS=asan_options, LSAN_OPTIONS="")
        return subprocess.run([RUN_TEST, PROBE], capture_output=True, text=True, env=environment, timeout=120)

    def test_a_leak_reported_as_addresses_comes_out_named(self):
        result = self.run_probe("detect_leaks=1:symbolize=0")
        self.assertNotEqual(result.returncode, 0, "the leak was not reported")
        self.assertIn("LeakSanitizer: detected memory leaks", result.stderr)
        # The frame of the function that lost the block, with its file and line, beside its address.
        self.assertRegex(result.stderr, r"#\d+ 0x[0-9a-f]+ in \(anonymous namespace\)::loseOneBlockOnPurpose\(\) "
                         r"\S*LeakProbe\.cpp:\d+:\d+ \(\S+\+0x[0-9a-f]+\)")
        self.assertRegex(result.stderr, r"#\d+ 0x[0-9a-f]+ in main \S*LeakProbe\.cpp:\d+")
        self.assertNotRegex(result.stderr, re.compile(r"^\s*#\d+ 0x[0-9a-f]+\s+\(\S*LeakProbe", re.M))

    def test_a_report_named_in_the_program_passes_unchanged(self):
        result = self.run_probe("detect_leaks=1:symbolize=1")
        self.assertNotEqual(result.returncode, 0)
        self.assertRegex(result.stderr, r"#\d+ 0x[0-9a-f]+ in \(anonymous namespace\)::loseOneBlockOnPurpose\(\)")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
