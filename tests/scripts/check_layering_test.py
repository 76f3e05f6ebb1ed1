#!/usr/bin/env python3
"""The layering check over small trees of its own: each case plants one file or changes the order and
says whether the check must pass."""
import contextlib
import importlib.machinery
import importlib.util
import io
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layering")


def load_script():
    loader = importlib.machinery.SourceFileLoader("check_layering", SCRIPT)
    found = importlib.util.spec_from_loader("check_layering", loader)
    module = importlib.util.module_from_spec(found)
    loader.exec_module(module)
    return module


layering = load_script()

# A tree with one library per floor that the cases touch, each including the one below it.
BASE_TREE = {
    "platform/Window.cpp": "#include <SDL2/SDL.h>\n",
    "engine/core/math/Point.cpp": "#include \"engine/core/math/Point.h\"\n",
    "ui/format/NumberText.cpp": "#include \"engine/core/math/Point.h\"\n",
    "services/bytes/ByteBuffer.cpp": "#include \"platform/Window.h\"\n",
    "services/layout/ScreenLayout.cpp": "#include \"services/bytes/ByteBuffer.h\"\n#include \"ui/format/NumberText.h\"\n",
    "game/world/core/World.cpp": "#include \"services/layout/ScreenLayout.h\"\n",
    "play/render/WorldRender.cpp": "#include \"game/world/core/World.h\"\n",
    "app/AppDelegate.cpp": "#include \"play/render/WorldRender.h\"\n",
    "tools/qsim/main.cpp": "#include \"app/AppDelegate.h\"\n",
}
BASE_ORDER = ["platform", "engine/core/math", "ui/format", "services/bytes", "services/layout",
              "game/world/core", "play/render", "app"]


def with_include(path, included):
    return {path: BASE_TREE.get(path, "") + f"#include \"{included}\"\n"}


# name, files added or replaced, order (None: the base order), whether the check passes, a text the
# report must hold
CASES = [
    ("the base tree", {}, None, True, "every library includes only itself"),
    ("a floor includes one below it, skipping floors", with_include("app/AppDelegate.cpp", "ui/format/NumberText.h"),
     None, True, ""),
    ("the game includes the play floor", with_include("game/world/core/World.cpp", "play/render/WorldRender.h"),
     None, False, "game/world/core/World.cpp: includes play/render/WorldRender.h"),
    ("the services include the game", with_include("services/bytes/ByteBuffer.cpp", "game/world/core/World.h"),
     None, False, "which lies above services/bytes"),
    ("an earlier library of a floor includes a later one",
     with_include("services/bytes/ByteBuffer.cpp", "services/layout/ScreenLayout.h"), None, False,
     "services/layout, which lies above services/bytes"),
    ("the engine includes the services", with_include("engine/core/math/Point.cpp", "services/bytes/ByteBuffer.h"),
     None, False, "which lies above engine/core/math"),
    ("the platform includes anything of ours", with_include("platform/Window.cpp", "engine/core/math/Point.h"),
     None, False, "platform includes nothing of ours"),
    ("an include of a library folder that has no place",
     with_include("play/render/WorldRender.cpp", "services/shiny/Shiny.h"), None, False, "not a known library"),
    ("a library folder without a place", {"services/shiny/Shiny.cpp": ""}, None, False,
     "services/shiny: a library folder without a place"),
    ("a top folder of code that is no floor", {"gadgets/CMakeLists.txt": "", "gadgets/Gadget.cpp": ""}, None, False,
     "gadgets/: a top folder of code that is not a floor"),
    ("a build folder beside the sources", {"build/CMakeFiles/Id/Id.cpp": ""}, None, True, ""),
    ("a floor that appears twice in the order", {},
     ["platform", "engine/core/math", "services/bytes", "ui/format", "services/layout", "game/world/core",
      "play/render", "app"], False, "services appears twice in the order: services/bytes (place 3) and "
                                    "services/layout (place 5)"),
    ("floors in the wrong order", {},
     ["platform", "engine/core/math", "ui/format", "services/bytes", "services/layout", "play/render",
      "game/world/core", "app"], False, "the floor game comes after play"),
    ("a library of no floor in the order", {}, BASE_ORDER[:-1] + ["gadgets", "app"], False, "gadgets is not a floor"),
]


class CheckLayeringTest(unittest.TestCase):
    def run_check(self, files, order):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**BASE_TREE, **files}.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                    out.write(text)
            report = io.StringIO()
            with contextlib.redirect_stdout(report), contextlib.redirect_stderr(io.StringIO()):
                ok = layering.check_includes(root, order or BASE_ORDER)
            return ok, report.getvalue()

    def test_cases(self):
        for name, files, order, passes, text in CASES:
            with self.subTest(name):
                ok, report = self.run_check(files, order)
                self.assertEqual(ok, passes, report)
                self.assertIn(text, report)

    def test_the_real_order_keeps_each_floor_together(self):
        self.assertEqual(layering.check_floors(), [])
        floors = [layering.floor_of(folder) for folder in layering.ORDER]
        names = [floor for floor, _ in layering.FLOORS]
        self.assertEqual(floors, sorted(floors, key=names.index))

    def test_every_floor_of_ours_counts_as_ours(self):
        for floor, _ in layering.FLOORS:
            with self.subTest(floor):
                self.assertTrue(f"{floor}/x.h".startswith(layering.OURS))


class ArchiveSymbolsTest(unittest.TestCase):
    """One nm run reads every archive: each symbol must still count for the archive that holds it."""

    def make_archive(self, folder, name, members):
        paths = []
        for member, source in members.items():
            path = os.path.join(folder, member)
            with open(path + ".c", "w", encoding="utf-8") as out:
                out.write(source)
            subprocess.run(["cc", "-c", "-o", path + ".o", path + ".c"], check=True)
            paths.append(path + ".o")
        archive = os.path.join(folder, name)
        subprocess.run(["ar", "rcs", archive, *paths], check=True)
        return archive

    def test_symbols_count_for_their_own_archive(self):
        # The second archive's folder name holds a bracket, as nm's member headers do.
        with tempfile.TemporaryDirectory() as root:
            odd = os.path.join(root, "odd[1]")
            os.makedirs(odd)
            low = self.make_archive(root, "liblow.a", {"a": "int low(void) { return 1; }\n",
                                                       "b": "int low(void); int twice(void) { return 2 * low(); }\n"})
            high = self.make_archive(odd, "libhigh.a", {"c": "int twice(void); int high(void) { return twice(); }\n",
                                                        "d": "int up(void); int calls_up(void) { return up(); }\n"})
            self.assertEqual(layering.archive_symbols([low, high]),
                             [({"low", "twice"}, set()), ({"high", "calls_up"}, {"twice", "up"})])


if __name__ == "__main__":
    sys.exit(unittest.main())
