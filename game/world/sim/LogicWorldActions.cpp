/*
 * Connects the level logic's hooks to World: installLogicWorldActions stores a small lambda in
 * each, which forwards to the World it is handed, so it must run before an event uses them.
 */
#include "game/world/sim/LogicWorldActions.h"

#include "game/logic/EventEnabler.h"
#include "game/logic/EventWorld.h"
#include "game/world/core/World.h"

namespace q {

void installLogicWorldActions() {
    using SignalSystem::EventWorldActions;
    EventWorldActions::moveCameraTo = [](World& world, float x) { world.startCameraMove(x); };
    EventWorldActions::jumpCameraTo = [](World& world, float x) { world.jumpCameraTo(x); };
    EventWorldActions::addShake = [](World& world, float amount) { world.addShake(amount); };
    // The hook is named for achievements, but what it does is complete the level.
    EventWorldActions::checkLevelEndAchievements = [](World& world) { world.completeLevel(); };
    EventWorldActions::setState = [](World& world, PlayState state) { world.setState(state); };
    SignalSystem::EventEnabler::setTimeStopped = [](World& world, bool on) { world.setTimeStopped(on); };
}

} // namespace q
