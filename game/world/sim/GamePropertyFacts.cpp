/*
 * Answers questions about an object's present state by finding its concrete class with
 * dynamic_cast and reading what that class keeps. An object of another class is no error: it gets
 * a neutral answer such as 0, false, -1 or an empty list. The widest question is value, which
 * hands a property id to the helper for obstacles, custom blending, joints or logic objects; the
 * order of its tests decides which helper sees the id. Nothing is cached, so an answer holds only
 * for the moment of the call.
 */
#include "game/world/sim/GamePropertyFacts.h"

#include "game/elements/forces/ForceObject.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/elements/scenery/Background.h"
#include "game/elements/scenery/BlackFiller.h"
#include "game/elements/scenery/LabelObject.h"
#include "game/elements/scenery/Toner.h"
#include "game/logic/EventSound.h"
#include "game/logic/EventWorld.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/Trigger.h"
#include "game/logic/ValueSource.h"
#include "game/logic/ValueSourceMeasure.h"
#include "game/logic/ValueSourceState.h"
#include "game/objects/joints/JointKinds.h"
#include "game/world/core/Joint.h"
#include "game/world/core/World.h"

namespace q {

namespace {

using namespace SignalSystem;

float flag(bool on) {
    return on ? 1.0f : 0.0f;
}

// A float holds whole numbers exactly up to 16,777,216, so mode numbers below that can be compared
// without rounding.
float whole(int32_t value) {
    return static_cast<float>(value);
}

// The value of one of the obstacle's switches and modes: 215 breakable, 237 deadly, 112 aiming.
float obstacleValue(const Obstacle& obstacle, int32_t propertyId) {
    switch (propertyId) {
    case 112:
        // Given as a number and not through flag, so that settings above 1 would stay distinct.
        return whole(obstacle.emitterState.autoAim);
    case 215:
        return flag(obstacle.hasFlag(ObstacleFlag::Destroyable));
    case 237:
        return flag(obstacle.hasFlag(ObstacleFlag::Deadly));
    default:
        return 0.0f;
    }
}

// The custom-blend switch 155 of fillers, toners and a label's own filler.
float customBlendValue(const GameObject& object) {
    if (const auto* filler = dynamic_cast<const BlackFiller*>(&object)) {
        return flag(filler->customBlend());
    }
    if (const auto* toner = dynamic_cast<const Toner*>(&object)) {
        return flag(toner->customBlend());
    }
    if (const auto* label = dynamic_cast<const LabelObject*>(&object)) {
        // A label without a background of its own reads as 0, the same as one whose custom blend
        // is off.
        return label->background() ? flag(label->background()->customBlend()) : 0.0f;
    }
    return 0.0f;
}

// The motor (55, 67) and limit (58, 70) switches of the pin and the slider.
float jointValue(const GameObject& object, int32_t propertyId) {
    // A pin asked for an id it does not answer, such as 67, is not rejected here; it goes on to
    // the slider's cast and ends at the 0 below.
    if (const auto* pin = dynamic_cast<const JointRevolute*>(&object)) {
        if (propertyId == 55) {
            return flag(pin->motorEnabled());
        }
        if (propertyId == 58) {
            return flag(pin->limitEnabled());
        }
    }
    if (const auto* slider = dynamic_cast<const JointPrismatic*>(&object)) {
        if (propertyId == 67) {
            return flag(slider->motorEnabled());
        }
        if (propertyId == 70) {
            return flag(slider->limitEnabled());
        }
    }
    return 0.0f;
}

// The switches and modes of triggers, events and value sources that decide what else applies.
float logicValue(const GameObject& object, int32_t propertyId) {
    // The id is matched first and the class second, so a call makes one cast at most. A known id
    // on an object of another class breaks out and gets the same 0 as an unknown id.
    switch (propertyId) {
    case 95:
        if (const auto* interval = dynamic_cast<const TriggerInterval*>(&object)) {
            return flag(interval->limitFiring);
        }
        break;
    case 84:
        if (const auto* camera = dynamic_cast<const EventCamera*>(&object)) {
            return whole(camera->mode);
        }
        break;
    case 151:
        if (const auto* gameLogic = dynamic_cast<const EventGameLogic*>(&object)) {
            return whole(gameLogic->mode);
        }
        break;
    case 162:
        if (const auto* sound = dynamic_cast<const EventSound*>(&object)) {
            return flag(sound->limitDuration);
        }
        break;
    case 24:
        if (const auto* random = dynamic_cast<const ValueSourceRandom*>(&object)) {
            return flag(random->onSignal);
        }
        break;
    case 32:
        if (const auto* variable = dynamic_cast<const ValueSourceVariable*>(&object)) {
            return flag(variable->smoothing);
        }
        break;
    case 33:
        if (const auto* variable = dynamic_cast<const ValueSourceVariable*>(&object)) {
            // The mode is returned whether or not smoothing is on; a caller that cares has to ask
            // for 32 as well.
            return whole(variable->smoothingMode);
        }
        break;
    case 143:
        if (const auto* distance = dynamic_cast<const ValueSourceDistance*>(&object)) {
            return whole(distance->distanceMode);
        }
        break;
    case 338:
        if (const auto* angle = dynamic_cast<const ValueSourceAngle*>(&object)) {
            return whole(angle->angleMode);
        }
        break;
    default:
        break;
    }
    return 0.0f;
}

} // namespace

bool GamePropertyFacts::driven(const GameObject& object, int32_t propertyId) const {
    const SignalNetwork* network = networkOf(object.world());
    // Without a network nothing can drive the property, so the answer is false. The lookup takes
    // both the object and the id, so the answer is about this one property and not about the
    // object as a whole.
    return network && network->valueSourceFor(&object, propertyId) != nullptr;
}

float GamePropertyFacts::value(const GameObject& object, int32_t propertyId) const {
    // This test comes first and is final: an obstacle never reaches the helpers below, even for an
    // id they know. Asked for 155, an obstacle gives 0 from the default case of obstacleValue.
    if (const auto* obstacle = dynamic_cast<const Obstacle*>(&object)) {
        return obstacleValue(*obstacle, propertyId);
    }
    if (propertyId == 155) {
        return customBlendValue(object);
    }
    if (object.typeId() == ObjectType::Joint) {
        return jointValue(object, propertyId);
    }
    return logicValue(object, propertyId);
}

GameMode GamePropertyFacts::levelMode(const GameObject& object) const {
    const World* world = object.world();
    // An object in no world, or in a world without level info, counts as single player.
    return world && world->levelInfo() ? world->levelInfo()->mode() : GameMode::SinglePlayer;
}

int32_t GamePropertyFacts::obstacleDefinitionId(const GameObject& object) const {
    const auto* obstacle = dynamic_cast<const Obstacle*>(&object);
    // The definition is tested before its id is asked for. The -1 covers both an object that is no
    // obstacle and an obstacle without a definition.
    return obstacle && obstacle->definition ? obstacle->definitionId() : -1;
}

uint32_t GamePropertyFacts::obstacleFlags(const GameObject& object) const {
    const auto* obstacle = dynamic_cast<const Obstacle*>(&object);
    return obstacle ? obstacle->obstacleFlags : 0;
}

bool GamePropertyFacts::backgroundHasOpacity(const GameObject& object) const {
    const auto* background = dynamic_cast<const Background*>(&object);
    return background && background->hasOpacitySetting();
}

bool GamePropertyFacts::backgroundHasChildren(const GameObject& object) const {
    const auto* background = dynamic_cast<const Background*>(&object);
    // The answer comes from the background's colour variants; no child objects are looked for
    // here.
    return background && background->hasColourVariants();
}

bool GamePropertyFacts::isAngularForce(const GameObject& object) const {
    const auto* force = dynamic_cast<const ForceObject*>(&object);
    return force && force->mode() == ForceObject::Angular;
}

bool GamePropertyFacts::jointConnected(const GameObject& object) const {
    const auto* joint = dynamic_cast<const Joint*>(&object);
    // Both ends must be set: a joint with only one object attached counts as not connected.
    return joint && joint->objectA() && joint->objectB();
}

std::vector<PropertyFacts::SoundParameter>
GamePropertyFacts::soundParameters(const GameObject& object) const {
    const auto* sound = dynamic_cast<const EventSound*>(&object);
    return sound ? sound->soundParameters() : std::vector<SoundParameter>{};
}

void installPropertyFacts() {
    // Built on the first call and kept until the program ends, so the pointer handed over below
    // stays valid. A further call passes the same address again.
    static const GamePropertyFacts facts;
    setPropertyFacts(&facts);
}

} // namespace q
