#!/usr/bin/env python3
"""The program-test check over planted sources: each case is a few lines of a road and whether the
check must refuse them. The refused rows are the ways a road once got past the player's input, or
could: an action called through the view, through an alias or a helper, a const view cast away, a
file rewritten or the environment changed in the middle of a run, members reached by pointer or
through the library, lists of the program cleared, free setters, a write split over two lines."""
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

# (what, file name, source, refused). The source sits in a road's step unless it says otherwise.
CASES = [
    # Input past the X server.
    ("a queued key", "RoadGlTest.cpp",
     "engine::pushInputEvent(0, engine::InputEvent::kKeyboard, 0, 40, 0.0f, 0.0f, false);", True),
    ("a queued back key in the driver's own file", "ProgramRunFixture.h",
     "engine::pushInputEvent(-1, engine::InputEvent::kSystem, 0, 1, 0.0f, 0.0f, false);", True),
    ("a key through the X server", "RoadGlTest.cpp", "key(kEnter, true);", False),
    ("typing through the X server", "RoadGlTest.cpp", "xkeyboard::type(\"Level\");", False),
    # The program reached past the view.
    ("the editor's controller by its singleton", "RoadGlTest.cpp", "EditorController::instance->mode();", True),
    ("the world by its singleton", "RoadGlTest.cpp", "const int t = World::instance()->m_tick;", True),
    ("the running scene from the director", "RoadGlTest.cpp",
     "auto* s = engine::Director::instance()->getRunningScene();", True),
    ("a program global", "RoadGlTest.cpp", "bloomEnabled = 0;", True),
    ("the world through the view", "RoadGlTest.cpp", "const int t = programview::world()->m_tick;", False),
    ("the driver's director in its file", "ProgramRunFixture.h",
     "engine::Director* director = engine::Director::instance();", False),
    # Actions of the program.
    ("a checkpoint jump in place of Alt+Right", "RoadGlTest.cpp", "controller().jumpToNextCheckpoint();", True),
    ("an action through an alias", "RoadGlTest.cpp", "auto& e = controller();\ne.returnToEditing();", True),
    ("a mode switched in code", "RoadGlTest.cpp", "programview::editor()->setMode(2);", True),
    ("a selection made in code", "RoadGlTest.cpp", "controller().m_selection.selectObject(end, false);", True),
    ("a slider set in code", "RoadGlTest.cpp", "slider->setValue(2.0f, true);", True),
    ("a menu item activated", "RoadGlTest.cpp", "item->activate();", True),
    ("a link taken off in code", "RoadGlTest.cpp", "trigger->removeTarget(slab);", True),
    ("a scene kept alive by the road", "RoadGlTest.cpp", "scene->retain();", True),
    ("a free setter of the program", "RoadGlTest.cpp", "[] { setUserFileFlushesDeferred(true); };", True),
    ("a level continued by its function", "RoadGlTest.cpp", "[] { continueLastLevel(); };", True),
    ("a list of the program cleared", "RoadGlTest.cpp", "programview::world()->m_levelObjects.clear();", True),
    ("an object appended to a list of the program", "RoadGlTest.cpp",
     "world->m_activePlayers.push_back(nullptr);", True),
    ("the driver's frame drawing in its file", "ProgramRunFixture.h", "director->setFrameDrawing(false);", False),
    ("the driver's frame drawing in a road", "RoadGlTest.cpp", "director->setFrameDrawing(false);", True),
    # What a const view cannot stop.
    ("a write through const_cast and a local reference", "RoadGlTest.cpp",
     "auto& view = const_cast<EditorCameraRecord&>(controller().camera());\nview.target.x = 640.0f;", True),
    ("a member made writable", "RoadGlTest.cpp", "struct Seen { mutable int frames = 0; };", True),
    ("an action by a pointer to member", "RoadGlTest.cpp",
     "auto jump = &EditorController::jumpToNextCheckpoint;", True),
    ("a pointer to member called", "RoadGlTest.cpp", "(editing->*jump)();", True),
    ("an action through std::invoke", "RoadGlTest.cpp",
     "std::invoke(&EditorController::returnToEditing, editing);", True),
    ("a write through std::exchange", "RoadGlTest.cpp", "std::exchange(world->m_tick, 0);", True),
    ("a member function bound", "RoadGlTest.cpp", "auto f = std::mem_fn(&World::resetAvatarMoods);", True),
    ("the environment changed", "RoadGlTest.cpp", "[] { setenv(\"XDG_DATA_HOME\", \"/tmp\", 1); };", True),
    ("the environment unset", "RoadGlTest.cpp", "unsetenv(\"HOME\");", True),
    ("a file the program reads rewritten in a step", "RoadGlTest.cpp",
     "[&] { std::ofstream(dataFile(\"config.ini\")) << \"[graphics]\\n\"; };", True),
    ("a file removed in a step", "RoadGlTest.cpp",
     "[&] { std::filesystem::remove(dataFile(\"save_1.bin\")); };", True),
    ("a level read into a second world in a step", "RoadGlTest.cpp",
     "[&] { const SavedLevel level(dataFile(\"editor_save_1.dat\")); };", True),
    ("a world built by the road", "RoadGlTest.cpp", "World scratch(nullptr, &renderer, new LevelInfo(0));", True),
    ("a macro of the road's own", "RoadGlTest.cpp", "#define ACT(x) x->returnToEditing()", True),
    # Writes.
    ("the world's state", "RoadGlTest.cpp", "running::world()->m_state = 10;", True),
    ("the camera", "RoadGlTest.cpp", "controller().camera().target = engine::Point(0.0f, 0.0f);", True),
    ("a compound write", "RoadGlTest.cpp", "programview::world()->m_tick += 5;", True),
    ("a write split over two lines", "RoadGlTest.cpp", "programview::world()->m_tick\n    = 5;", True),
    ("an increment", "RoadGlTest.cpp", "++programview::world()->m_tick;", True),
    ("a level info flag", "RoadGlTest.cpp", "world->m_levelInfo->testPlay = true;", True),
    # Reads and the test's own objects.
    ("a comparison", "RoadGlTest.cpp", "return running::world()->m_state == 10;", False),
    ("a read of the selection", "RoadGlTest.cpp", "const auto& members = controller().m_selection.members();",
     False),
    ("the test's own record", "RoadGlTest.cpp", "Record seen;\nseen.frames = driver->frames;", False),
    ("the test's own list", "RoadGlTest.cpp", "std::vector<int> seen;\nseen.push_back(1);", False),
    ("a getter", "RoadGlTest.cpp", "const int step = wizard->step();", False),
    ("a file read in a step", "RoadGlTest.cpp", "[&] { text = readFileText(\"a\"); };", False),
    ("the save written before the run", "RoadGlTest.cpp", "std::ofstream(folder / \"save_1.bin\") << bytes;",
     False),
    ("a name in a string", "RoadGlTest.cpp", "std::vector<Step> steps;\nsteps.push_back({\"setMode(2) by T\", ready, act});", False),
    ("a name in a comment", "RoadGlTest.cpp", "// the road once called selectObject(end) here", False),
    ("a name in a block comment", "RoadGlTest.cpp", "/* world->m_state = 10; */ int a = 0;", False),
]


class CheckProgramTestsTest(unittest.TestCase):
    def test_cases(self):
        for what, name, source, refused in CASES:
            with self.subTest(what):
                findings = check.check_source(name, "#include <x>\n" + source + "\n")
                self.assertEqual(bool(findings), refused, findings)
                for number, _ in findings:
                    self.assertGreaterEqual(number, 2, "the finding names the line")

    def run_check(self, folder):
        return subprocess.run([sys.executable, SCRIPT, folder], capture_output=True, text=True)

    def test_a_folder_with_one_planted_write_fails_and_names_it(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "CleanRoadGlTest.cpp"), "w") as clean:
                clean.write("void f() { key(40, true); }\n")
            self.assertEqual(self.run_check(folder).returncode, 0)
            with open(os.path.join(folder, "PlantedRoadGlTest.cpp"), "w") as planted:
                planted.write("void f() {\n    programview::world()->setState(10);\n}\n")
            run = self.run_check(folder)
            self.assertEqual(run.returncode, 1)
            self.assertIn("PlantedRoadGlTest.cpp:2: a program action called: setState", run.stdout)
            self.assertNotIn("CleanRoadGlTest", run.stdout)

    def test_an_action_hidden_in_a_helper_of_the_tests_is_found_through_the_include(self):
        support = os.path.join(check.ROOT, "tests", "support")
        with tempfile.TemporaryDirectory(dir=support) as helpers, tempfile.TemporaryDirectory() as roads:
            helper = os.path.join(helpers, "Shortcut.h")
            with open(helper, "w") as planted:
                planted.write("inline void toNextCheckpoint(const EditorController& c) {\n"
                              "    const_cast<EditorController&>(c).jumpToNextCheckpoint();\n}\n")
            include = os.path.relpath(helper, check.ROOT)
            with open(os.path.join(roads, "HelpedRoadGlTest.cpp"), "w") as road:
                road.write(f'#include "{include}"\nvoid f() {{ key(40, true); }}\n')
            run = self.run_check(roads)
            self.assertEqual(run.returncode, 1)
            self.assertIn("Shortcut.h:2: a const view cast away", run.stdout)
            self.assertIn("Shortcut.h:2: a program action called: jumpToNextCheckpoint", run.stdout)

    def test_a_step_that_calls_a_helper_writing_a_file_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "HelperRoadGlTest.cpp"), "w") as road:
                road.write("void rewrite() { std::ofstream(\"config.ini\") << \"x\"; }\n"
                           "void f() {\n    rewrite();\n    auto step = [] {\n        rewrite();\n    };\n}\n")
            run = self.run_check(folder)
            self.assertEqual(run.returncode, 1)
            self.assertIn("HelperRoadGlTest.cpp:5: a step calls rewrite", run.stdout)
            self.assertNotIn("HelperRoadGlTest.cpp:3:", run.stdout, "before the run, a file may be written")


if __name__ == "__main__":
    unittest.main()
