#pragma once

namespace q {

// What the game's libraries contribute to a running game (their object classes, property facts and
// hooks), installed by each library's own registration function, lowest library first:
//   game/objects/joints    registerJointClasses
//   game/objects/items     installItemDefinitions
//   game/logic             SignalSystem::registerLogicLibrary (and the input trigger's action input)
//   game/player            registerItemClasses
//   game/elements/effects  registerEffectClasses
//   game/elements/markers  registerMarkerClasses
//   game/elements/scenery  registerSceneryClasses
//   game/world/sim         registerWorldSimulation
// The launch, the tools, the fuzz targets and the tests that run levels call this one function, so
// that none of them runs a different game than the program. A new game library with something to
// register adds its function here, in its place. Calling it again installs the same again.
void registerGameLibraries();

} // namespace q
