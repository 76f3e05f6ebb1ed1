#!/usr/bin/env python3
"""The program-test check over planted sources: each case is a line of a road and whether the check
must refuse it."""
import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-program-tests")


def load_script():
    loader = importlib.machinery.SourceFileLoader("check_program_tests", SCRIPT)
    found = importlib.util.spec_from_loader("check_program_tests", loader)
    module = importlib.util.module_from_spec(found)
    loader.exec_module(module)
    return module


check = load_script()

# (what, file name, source line, refused)
CASES = [
    # Input past the X server.
    ("a queued key", "RoadGlTest.cpp",
     "engine::pushInputEvent(0, engine::InputEvent::kKeyboard, 0, 40, 0.0f, 0.0f, false);", True),
    ("a queued back key in the driver's own file", "ProgramRunFixture.h",
     "engine::pushInputEvent(-1, engine::InputEvent::kSystem, 0, 1, 0.0f, 0.0f, false);", True),
    ("text handed to the dispatcher", "RoadGlTest.cpp",
     "engine::TextInputDispatcher::instance()->dispatchInsertText(\"a\", 1);", True),
    ("a key through the X server", "RoadGlTest.cpp", "key(kEnter, true);", False),
    ("typing through the X server", "RoadGlTest.cpp", "xkeyboard::type(\"Level\");", False),
    # Program actions.
    ("a selection made in code", "RoadGlTest.cpp", "controller().m_selection.selectObject(end, false);", True),
    ("a mode switched in code", "RoadGlTest.cpp", "EditorController::instance->setMode(2);", True),
    ("an object made in code", "RoadGlTest.cpp", "controller().createObjectFromCatalogue(entry);", True),
    ("a slider set in code", "RoadGlTest.cpp", "slider->setValue(2.0f, true);", True),
    ("a button's handler called", "RoadGlTest.cpp", "hub()->createLevelsPressed(nullptr);", True),
    ("a menu item activated", "RoadGlTest.cpp", "item->activate();", True),
    ("a level continued by its function", "RoadGlTest.cpp", "EXPECT_TRUE(continueLastLevel());", True),
    ("a value pushed by a qualified call", "RoadGlTest.cpp", "q::applyPropertyValue({playing}, 126, 1.0f);",
     True),
    ("a link taken off in code", "RoadGlTest.cpp", "trigger->removeTarget(slab);", True),
    ("the driver's frame drawing in its file", "ProgramRunFixture.h", "director->setFrameDrawing(false);", False),
    ("the driver's frame drawing in a road", "RoadGlTest.cpp", "director->setFrameDrawing(false);", True),
    # State written.
    ("the world's state", "RoadGlTest.cpp", "running::world()->m_state = 10;", True),
    ("the camera", "RoadGlTest.cpp", "controller().camera().target = engine::Point(0.0f, 0.0f);", True),
    ("a compound write", "RoadGlTest.cpp", "World::instance()->m_tick += 5;", True),
    ("a level info flag", "RoadGlTest.cpp", "world->m_levelInfo->testPlay = true;", True),
    # Reads and the test's own objects.
    ("a comparison", "RoadGlTest.cpp", "return running::world()->m_state == 10;", False),
    ("a read of the selection", "RoadGlTest.cpp", "const auto& members = controller().m_selection.members();",
     False),
    ("the test's own record", "RoadGlTest.cpp", "seen.frames = driver->frames;", False),
    ("a getter", "RoadGlTest.cpp", "const int step = wizard->step();", False),
    ("a name in a string", "RoadGlTest.cpp", "steps.push_back({\"setMode(2) by T\", ready, act});", False),
    ("a name in a comment", "RoadGlTest.cpp", "// the road once called selectObject(end) here", False),
    ("a name in a block comment", "RoadGlTest.cpp", "/* world->m_state = 10; */ int a = 0;", False),
]


class CheckProgramTestsTest(unittest.TestCase):
    def test_cases(self):
        for what, name, line, refused in CASES:
            with self.subTest(what):
                findings = check.check_source(name, "#include <x>\n" + line + "\n")
                self.assertEqual(bool(findings), refused, findings)
                for number, _ in findings:
                    self.assertEqual(number, 2, "the finding names the line")

    def test_a_folder_with_one_planted_write_fails_and_names_it(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "CleanRoadGlTest.cpp"), "w") as clean:
                clean.write("void f() { key(40, true); }\n")
            clean_run = subprocess.run([sys.executable, SCRIPT, folder], capture_output=True, text=True)
            self.assertEqual(clean_run.returncode, 0, clean_run.stdout)
            with open(os.path.join(folder, "PlantedRoadGlTest.cpp"), "w") as planted:
                planted.write("void f() {\n    World::instance()->setState(10);\n}\n")
            run = subprocess.run([sys.executable, SCRIPT, folder], capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertIn("PlantedRoadGlTest.cpp:2: a program action called: setState", run.stdout)
            self.assertNotIn("CleanRoadGlTest", run.stdout)


if __name__ == "__main__":
    unittest.main()
