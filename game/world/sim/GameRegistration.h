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
//   game/elements/obstacles, lasers, forces, machinery
//                          registerObstacleClasses, registerLaserClasses, registerForceClasses,
//                          registerMachineryClasses
//   game/world/sim         registerObjectPropertyHandlers (first: it empties the handler tables),
//                          registerWorldSimulation, installAvatarServices, installElementWiring
// The launch, the tools, the fuzz targets and the tests that run levels call this one function, so
// that none of them runs a different game than the program. A new game library with something to
// register adds its function here, in its place. Calling it again installs the same again.
void registerGameLibraries();

// What the element families ask of one another (the avatar of the obstacles and items, the lasers of
// the avatar, items and obstacles); part of registerGameLibraries.
void installElementWiring();

} // namespace q
