#pragma once

#include <filesystem>

// The level files of the editor's tests, written through the game's own level writer into the folder
// (the repository keeps them in tests/fixtures/editor/):
// - "basic.dat" (dawn): the left border marker at x 0, the start checkpoint at x 5, a middle one at
//   20 and the end checkpoint at 40 with the end point, the right border marker at 50; a stone slab
//   and a pine crate that overlap at x 12; two pine crates side by side at x 30 and 31 that form an
//   object group; the neutral player's avatar at (25, 3) (the file names no player: an avatar of a
//   level file is the neutral player's, index 4, and player 0's comes with the level's start); and
//   scenery on four background layers: the sky (layer 7), clouds (8), far hills (9) and trees (2),
//   so that the level's objects lie on five layers with the gameplay layer 0.
// - "game-logic.dat" (dawn): the same frame without the rest, and a game-logic event (event kind 8)
//   whose action is 8 (award an achievement).
// - "transform.dat" (dawn): the frame of "basic.dat" with the middle checkpoint at 20; a stone slab at
//   (12, 0.25) with two still speed power-ups above it, at x 11 with 0.25 m between their surfaces
//   and at x 13 with 0.35 m; the neutral player's avatar at (25, 3) and a hinge at (26, 3) holding
//   it on one side only.
// - "checkpoints.dat" (dawn): the borders at 0 and 100, five checkpoints at -8 (the start, left of the
//   first border), 10, 30, 60 and 90 (the end, with the end point).
// - "one-x-borders.dat" (dawn): both border markers at x 20, the start checkpoint at 5 and the end
//   checkpoint at 40 with the end point.
// - "properties.dat" (dawn): the frame of "game-logic.dat"; an area trigger at (12, 3) listing a stone
//   slab at (22, 0.5) and switching an enabler event at (16, 3); a random value source at (16, 6)
//   feeding the enabler's mode (50); the enabler and the value source form an object group that
//   exposes the enabler's switch (7).
// - "publish.dat" (dawn): the frame of "game-logic.dat" with open air along the way to the end point,
//   and high above it three portals, two clone items and a super clone, one item of each other
//   counted kind, a label, a time scape and a magnet; two lasers (off) beyond the end point.
// The same build and data always give the same bytes. False, with a message, when one cannot be written.
bool writeEditorFixtures(const std::filesystem::path& folder, bool compress);

// The editor's templates (the sample data's "editor/templates/"), written into the folder:
// "background_dawn.dat", "background_day.dat", "background_dusk.dat" and "background_night.dat",
// each with the sky of its time of day, as many trees as the time of day's number plus one and a
// cloud, and a crate on the gameplay layer; "foreground_course.dat", slabs and crates on the
// gameplay layer and a hill behind them; and "cut_short.dat", a level cut off after two thirds of
// its bytes, whose first chunk is whole.
bool writeEditorTemplates(const std::filesystem::path& folder, bool compress);
// The editor's built-in object groups (the sample data's "editor/objectgroups/"), written into the
// folder as object group files: "slabs_and_logic.dat", two stone slabs with a crate between them and
// a game-logic event above, and "dusk_trees.dat", two trees of the dusk theme on their background
// layer.
bool writeEditorObjectGroups(const std::filesystem::path& folder);

// The level files of the property handlers' tests (dawn): "machines.dat" (joints, lasers, a cutter;
// EditorFixtures.cpp names them) and "every-class.dat": the frame of
// "game-logic.dat" and one object of every class that offers properties (EditorFixtures.cpp names
// them). Beside it "events.dat": the events, item filter and angle source of the property
// rows' tests; "forces.dat": the emitters, area forces, portals and linkers; "logic.dat": the
// triggers, an enabler, a magnet, a curve and a compare filter; and "scenery.dat": fillers, a toner,
// a label, eyes and the other scenery (each named there).
bool writePropertyFixtures(const std::filesystem::path& folder, bool compress);
