#!/usr/bin/env python3
"""cmake/Python.cmake keeps the real path of the Python interpreter in a build folder's cache, not the
path of a link it was found through: scripts/test configures its build folders with a link to the
interpreter in a folder of the run's own first in the path, and that folder is gone when the run ends.
A folder that kept a vanished path finds the interpreter again. Configures a small project that
includes the file, twice."""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
REAL = os.path.realpath(sys.executable)


class PythonPath(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.folder)
        source = self.folder / "source"
        source.mkdir()
        (source / "CMakeLists.txt").write_text(
            "cmake_minimum_required(VERSION 3.25)\nproject(PythonPathCheck NONE)\n"
            'include("%s/cmake/Python.cmake")\n' % ROOT.as_posix() +
            "find_package(Python3 REQUIRED COMPONENTS Interpreter)\n")
        self.source, self.build = source, self.folder / "build"

    def configure(self, path, *options):
        environment = dict(os.environ, PATH=path)
        return subprocess.run(["cmake", "-S", str(self.source), "-B", str(self.build), *options],
                              capture_output=True, text=True, env=environment, timeout=120)

    def cached(self):
        for line in (self.build / "CMakeCache.txt").read_text().splitlines():
            if line.startswith("Python3_EXECUTABLE:"):
                return line.split("=", 1)[1]
        return None

    def test_a_link_first_in_the_path_is_kept_as_the_interpreter_it_leads_to(self):
        links = self.folder / "run" / "bin"
        links.mkdir(parents=True)
        (links / "python3").symlink_to(REAL)
        result = self.configure(str(links) + os.pathsep + os.environ["PATH"])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(self.cached(), REAL)
        shutil.rmtree(self.folder / "run")
        result = self.configure(os.environ["PATH"])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_vanished_path_in_the_cache_is_found_again(self):
        result = self.configure(os.environ["PATH"], "-DPython3_EXECUTABLE=%s" % (self.folder / "gone" / "python3"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertTrue(os.path.exists(self.cached()))


if __name__ == "__main__":
    unittest.main()
