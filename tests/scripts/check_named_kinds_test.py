#!/usr/bin/env python3
"""The named-kinds check over planted sources: each case is a line or two of the program and whether
the check must refuse it. The refused rows are the ways a play state or a pad button went about as a
number before it had names, and the integer parameters that would let a bare number through again."""
import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-named-kinds")


def load_script():
    loader = importlib.machinery.SourceFileLoader("check_named_kinds", SCRIPT)
    found = importlib.util.spec_from_loader("check_named_kinds", loader)
    module = importlib.util.module_from_spec(found)
    loader.exec_module(module)
    return module


check = load_script()

# (what, file name, source, refused).
CASES = [
    # Play states as numbers.
    ("a state read through the flow", "play/screens/Hud.cpp", "if (world.playState().state() == 9) {", True),
    ("a state read through a pointer", "menus/pause/Pause.cpp",
     "const bool shown = world->playState().state() != 2 && ok;", True),
    ("the number first", "menus/pause/Pause.cpp", "if (3 == m_world->playState().state()) {", True),
    ("the world's own field", "game/world/sim/Flow.cpp", "} else if (m_play.m_state == 6) {", True),
    ("an order test", "game/world/sim/Flow.cpp", "if (m_play.m_state >= 9) {", True),
    ("the world's field set", "game/world/sim/Flow.cpp", "m_play.m_state = 15;", True),
    ("a number entered", "menus/result/Result.cpp", "m_world->setState(7);", True),
    ("a number entered by the world itself", "game/world/sim/Flow.cpp", "    setState(2);", True),
    ("a number assigned", "play/screens/Hud.cpp", "world.playState().assignState(12);", True),
    ("a number cast to a state", "app/Delegate.cpp", "world.setState(static_cast<PlayState>(3));", True),
    ("a state cast to a number", "app/Delegate.cpp",
     "const int32_t s = static_cast<int32_t>(world.playState().state());", True),
    ("the setter taking an integer", "game/world/core/World.h", "void setState(int32_t state);", True),
    ("the flow's assignment taking an integer", "game/world/core/PlayState.h",
     "void assignState(int state) { m_state = state; }", True),
    # Game modes and times of day as numbers.
    ("the level's mode tested", "play/screens/Hud.cpp", "if (world.levelInfo()->mode() == 1) {", True),
    ("the level's mode through a reference", "game/world/sim/End.cpp", "const bool coop = info.mode() != 2;", True),
    ("the mode number first", "menus/pause/Pause.cpp", "if (0 == info->mode()) {", True),
    ("a record's game mode", "community/hub/List.cpp", "} else if (record.gameMode == 1) {", True),
    ("a game mode held in a local", "online/content/Levels.cpp", "if (gameMode >= 0 && ok) {", True),
    ("the facts' level mode", "game/objects/applicable/Rules.cpp", "if (facts.levelMode() == 2) {", True),
    ("the level's time of day tested", "game/world/sim/Stop.cpp",
     "const bool night = info && info->timeOfDay() == 3;", True),
    ("a time of day held in a local", "editor/screen/Layers.cpp", "count -= timeOfDay == 1 ? 2 : 1;", True),
    ("a time of day below nothing", "editor/groups/Groups.cpp", "if (timeOfDay < 0 && background) {", True),
    ("a number cast to a game mode", "menus/front/Tiles.cpp", "show(static_cast<GameMode>(tile));", True),
    ("a number cast to a time of day", "play/render/Sheets.cpp", "load(static_cast<TimeOfDay>(i + 1));", True),
    # Kinds taken as plain integers.
    ("a play state parameter", "play/screens/Hud.h", "void enter(int32_t playState);", True),
    ("a pad button parameter", "menus/front/Menu.h", "bool pressed(int player, int padButton) const;", True),
    ("a scene kind parameter", "play/screens/Loading.h",
     "static Scene* create(const GameSetup& setup, const int32_t sceneKind);", True),
    ("an editor mode parameter, after others", "editor/model/Controller.h",
     "void enter(bool saved, uint32_t editorMode = 0);", True),
    ("a game mode parameter", "online/content/Progress.h", "bool hasLikedLevels(int32_t gameMode) const;", True),
    ("a time of day parameter", "services/audio/Ambience.h", "void playAmbience(int timeOfDay, bool withLayer);", True),
    ("a time of day parameter by reference", "game/world/core/World.h",
     "bool findNext(int32_t& levelId, int32_t& timeOfDay) const;", True),
    # Pad buttons as numbers.
    ("a delegate's press taken as an integer", "menus/front/Menu.h",
     "void onButtonDown(int player, int button) override;", True),
    ("a delegate's release defined with an int32_t", "play/screens/Input.cpp",
     "void GameInput::onButtonUp(int, int32_t button) {", True),
    ("an override without names", "app/standins/Scene.cpp", "void onButtonDown(int, int) override {}", True),
    ("an activated item's key as an integer", "menus/pause/Pause.h",
     "void onPadItemActivated(int tag, int key) override;", True),
    ("the navigator's key as an integer", "ui/screens/Navigator.h", "void handlePadKey(int device, const int key);",
     True),
    ("a button's code compared with a number", "play/screens/Input.h",
     "return button == PadButton::B || engine::padCode(button) == 17;", True),
    ("a button's code after the number", "menus/lobby/Lobby.cpp", "if (5 != padCode(buttonOf(slot))) {", True),
    ("a number cast to a button", "menus/front/Menu.cpp", "onButtonDown(0, static_cast<engine::PadButton>(5));",
     True),
    # What stays.
    ("a named state", "play/screens/Hud.cpp", "if (world.playState().state() == PlayState::Done) {", False),
    ("a named state entered", "menus/result/Result.cpp", "m_world->setState(PlayState::EndFade);", False),
    ("the setter typed", "game/world/core/World.h", "void setState(PlayState state);", False),
    ("another class's setState taking a number", "menus/lobby/Frame.h", "void setState(int32_t state);", False),
    ("a toggle's value", "game/logic/Toggle.cpp", "toggle->setState(1.0f);", False),
    ("a typed parameter", "editor/model/Controller.h", "void setMode(EditorMode editorMode);", False),
    ("an integer of another name", "engine/scene/node/Layer.h", "virtual void setTouchMode(int32_t mode);", False),
    ("a number in a comment", "game/world/sim/Flow.cpp", "// once written playState().state() == 9", False),
    ("a number in a block comment", "game/world/sim/Flow.cpp", "/* setState(3); */ int a = 0;", False),
    ("a number in a string", "app/Delegate.cpp", "log(\"m_play.m_state == 2\");", False),
    ("a countdown compared", "play/screens/Hud.cpp", "if (world.playState().countdown() >= 3.0f) {", False),
    ("a named game mode", "play/screens/Hud.cpp", "if (info->mode() == GameMode::Coop) {", False),
    ("a named time of day", "game/world/sim/Stop.cpp", "if (info->timeOfDay() >= TimeOfDay::Dusk) {", False),
    ("a time of day's number for an index", "play/router/Loading.cpp",
     "return isKnown(timeOfDay) ? names[numberOf(timeOfDay)] : \"night\";", False),
    ("a force's mode named", "game/world/sim/Facts.cpp", "return force && force->mode() == ForceObject::Angular;", False),
    ("another mode's number", "editor/tools/Picking.cpp", "if (pickMode() == 1 && m_selection) {", False),
    ("a group's time of day requirement", "editor/catalogue/Items.cpp",
     "const bool fits = d.timeOfDayRequirement < 0 || fits;", False),
    ("the one conversion", "services/levels/GameMode.h", "return static_cast<GameMode>(number);", False),
    ("typed parameters", "online/content/Progress.h", "bool liked(GameMode gameMode, TimeOfDay timeOfDay) const;", False),
    ("a typed delegate", "menus/front/Menu.h", "void onButtonDown(int player, engine::PadButton button) override;",
     False),
    ("a typed override without names", "app/standins/Scene.cpp", "void onButtonUp(int, PadButton) override {}", False),
    ("a press of a named button", "tests/menus/Menu.cpp", "layer->onButtonDown(0, engine::PadButton::B);", False),
    ("a press passed on", "menus/lobby/Lobby.cpp", "target->onButtonDown(player, button);", False),
    ("an activated item's tag as an integer", "menus/pause/Pause.h",
     "void onPadItemActivated(int tag, PadButton key) override;", False),
    ("an event's code against named buttons", "engine/core/input/Queue.cpp",
     "return code >= padCode(PadButton::Up) && code <= padCode(PadButton::Right);", False),
    ("a bound key's code at the table's edge", "services/config/Config.cpp",
     "bindInputKey(scancode, group, kController, engine::padCode(button));", False),
    ("the one conversion to a button", "engine/core/input/InputEvent.h", "return static_cast<PadButton>(code);", False),
    ("a node's tag called button", "editor/model/Slots.cpp", "if (button == 3 && node) {", False),
]


class CheckNamedKindsTest(unittest.TestCase):
    def test_cases(self):
        for what, name, source, refused in CASES:
            with self.subTest(what):
                findings = check.check_source(name, "#include <x>\n" + source + "\n")
                self.assertEqual(bool(findings), refused, findings)
                for number, _ in findings:
                    self.assertEqual(number, 2, "the finding names the line")

    def run_check(self, folder):
        return subprocess.run([sys.executable, SCRIPT, folder], capture_output=True, text=True)

    def test_a_folder_with_one_planted_row_fails_and_names_it(self):
        with tempfile.TemporaryDirectory() as folder:
            os.makedirs(os.path.join(folder, "play"))
            with open(os.path.join(folder, "play", "Clean.cpp"), "w") as clean:
                clean.write("void f(World& w) { w.setState(PlayState::Ready); }\n")
            self.assertEqual(self.run_check(folder).returncode, 0)
            with open(os.path.join(folder, "play", "Planted.cpp"), "w") as planted:
                planted.write("void f(World& w) {\n    if (w.playState().state() == 9) {}\n}\n")
            run = self.run_check(folder)
            self.assertEqual(run.returncode, 1)
            self.assertIn("Planted.cpp:2: a play state compared with a number", run.stdout)
            self.assertNotIn("Clean.cpp", run.stdout)


if __name__ == "__main__":
    unittest.main()
