#!/usr/bin/env python3
"""The class-name check over small object files of its own: each case compiles a few sources with the
C++ compiler given (or c++) and says whether the check must pass."""
import contextlib
import importlib.machinery
import importlib.util
import io
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-class-names")
COMPILER = os.environ.get("CXX", "c++")


def load_script():
    loader = importlib.machinery.SourceFileLoader("check_class_names", SCRIPT)
    found = importlib.util.spec_from_loader("check_class_names", loader)
    module = importlib.util.module_from_spec(found)
    loader.exec_module(module)
    return module


names = load_script()

BASE = """
struct Base {
    virtual ~Base();
    virtual int value() const;
};
"""
BASE_CPP = '#include "Base.h"\nBase::~Base() = default;\nint Base::value() const { return 0; }\n'

# A class defined in a header, all of it inline: each file that uses it has its own weak copies.
HEADER_CLASS = '#include "Base.h"\nstruct Shown : Base {\n    int value() const override { return 1; }\n};\n'
USE_SHOWN = '#include "Shown.h"\nBase* make%s() { return new Shown; }\n'

LONG_NAME = "Share" + "Long" * 80

# name, files of the tree, the object files compiled, whether the check passes, a text the report holds
CASES = [
    ("one inline class used by two files",
     {"Base.h": BASE, "Base.cpp": BASE_CPP, "Shown.h": HEADER_CLASS, "a.cpp": USE_SHOWN % "A",
      "b.cpp": USE_SHOWN % "B"},
     ["Base.cpp", "a.cpp", "b.cpp"], True, "has one definition"),
    ("a class with its first virtual member out of line, used elsewhere",
     {"Base.h": BASE, "Base.cpp": BASE_CPP, "user.cpp": '#include "Base.h"\nBase* make() { return new Base; }\n'},
     ["Base.cpp", "user.cpp"], True, "has one definition"),
    # Vtables of one size and type informations alike: only the member in the vtable's last place
    # differs.
    ("two classes of one name on one base, one overriding a member",
     {"Base.h": BASE, "Base.cpp": BASE_CPP,
      "pause.cpp": '#include "Base.h"\nstruct Share : Base {\n    int value() const override { return 1; }\n};\n'
                   "Base* makePause() { return new Share; }\n",
      "result.cpp": '#include "Base.h"\nstruct Share : Base {\n    int mode = 2;\n};\n'
                    "Base* makeResult() { return new Share; }\n"},
     ["Base.cpp", "pause.cpp", "result.cpp"], False, "vtable for Share: 2 different definitions"),
    ("two classes of one name with other members",
     {"Base.h": BASE, "Base.cpp": BASE_CPP,
      "pause.cpp": '#include "Base.h"\nstruct Report : Base {\n    int value() const override { return 1; }\n};\n'
                   "Base* makePause() { return new Report; }\n",
      "result.cpp": '#include "Base.h"\nstruct Report : Base {\n    virtual void close() {}\n};\n'
                    "Base* makeResult() { return new Report; }\n"},
     ["Base.cpp", "pause.cpp", "result.cpp"], False, "vtable for Report: 2 different definitions"),
    ("two classes of one name on different bases",
     {"Base.h": BASE, "Base.cpp": BASE_CPP,
      "one.cpp": '#include "Base.h"\nstruct Other { virtual ~Other() {} };\nstruct Twice : Other {};\n'
                 "Other* makeOne() { return new Twice; }\n",
      "two.cpp": '#include "Base.h"\nstruct Twice : Base {};\nBase* makeTwo() { return new Twice; }\n'},
     ["Base.cpp", "one.cpp", "two.cpp"], False, "typeinfo for Twice"),
    # A class name longer than the tools print whole in a section's heading (the build's templates
    # reach that): its vtable's relocations are still compared.
    ("two classes of one very long name on one base, one overriding a member",
     {"Base.h": BASE, "Base.cpp": BASE_CPP,
      "pause.cpp": '#include "Base.h"\nstruct %s : Base {\n    int value() const override { return 1; }\n};\n'
                   "Base* makePause() { return new %s; }\n" % (LONG_NAME, LONG_NAME),
      "result.cpp": '#include "Base.h"\nstruct %s : Base {\n    int mode = 2;\n};\n'
                    "Base* makeResult() { return new %s; }\n" % (LONG_NAME, LONG_NAME)},
     ["Base.cpp", "pause.cpp", "result.cpp"], False, "vtable for %s: 2 different definitions" % LONG_NAME),
    ("classes of one name in anonymous namespaces",
     {"Base.h": BASE, "Base.cpp": BASE_CPP,
      "one.cpp": '#include "Base.h"\nnamespace {\nstruct Local : Base { int value() const override { return 1; } };\n}\n'
                 "Base* makeOne() { return new Local; }\n",
      "two.cpp": '#include "Base.h"\nnamespace {\nstruct Local : Base { virtual void more() {} };\n}\n'
                 "Base* makeTwo() { return new Local; }\n"},
     ["Base.cpp", "one.cpp", "two.cpp"], True, "has one definition"),
]


class CheckClassNamesTest(unittest.TestCase):
    def test_cases(self):
        for name, files, compiled, passes, text in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tree:
                for path, content in files.items():
                    with open(os.path.join(tree, path), "w", encoding="utf-8") as out:
                        out.write(content)
                objects = []
                for source in compiled:
                    target = os.path.join(tree, source + ".o")
                    subprocess.run([COMPILER, "-std=c++20", "-O2", "-c", os.path.join(tree, source), "-I", tree,
                                    "-o", target], check=True)
                    objects.append(target)
                # Through archives, thin as the build's libraries are and whole, and as loose object files.
                archive = os.path.join(tree, "libcase.a")
                subprocess.run(["ar", "rcs", archive] + objects[1:], check=True)
                thin = os.path.join(tree, "libthin.a")
                subprocess.run(["ar", "rcsT", thin] + objects[1:], check=True)
                for paths in ([objects[0], archive], [objects[0], thin], objects):
                    report = io.StringIO()
                    with contextlib.redirect_stdout(report), contextlib.redirect_stderr(report):
                        result = names.check(paths)
                    self.assertEqual(result, passes, report.getvalue())
                    self.assertIn(text, report.getvalue())


if __name__ == "__main__":
    unittest.main()
