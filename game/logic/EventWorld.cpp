/*
 * Carries out one camera or level action per execution, chosen by `mode`; an unknown mode, a
 * disabled event or a missing world does nothing. The actions reach the world through its logic
 * switches, its fields, or the hooks in EventWorldActions, which are tested before use because
 * they may be unset. The game-logic event holds its achievement as a text id but stores a hash of
 * it, so reading a record searches the achievement list for the matching id.
 */
#include "game/logic/EventWorld.h"

#include "game/logic/LogicDefaults.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/items/ItemEffects.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/World.h"
#include "services/audio/Ambience.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameDocuments.h"

namespace q::SignalSystem {

namespace {

// The ids of the achievement list, in file order.
template <typename Visit> void forEachAchievementId(Visit visit) {
    // The visitor returns true to end the walk. Nodes without an "id" are passed over, and an
    // empty document means no visits at all.
    const XmlNode* root = achievementsDocument.first_node();
    for (const XmlNode* node = root ? root->first_node() : nullptr; node; node = node->next_sibling()) {
        if (const char* id = xmlTextAttribute(node, "id")) {
            if (visit(std::string_view(id))) {
                return;
            }
        }
    }
}

std::string firstAchievementId() {
    std::string first;
    forEachAchievementId([&](std::string_view id) {
        // The text is copied out of the view, so the result does not depend on the document. An
        // empty list leaves it empty.
        first = id;
        return true;
    });
    return first;
}

} // namespace

// ---- Camera

EventCamera::EventCamera() : Event(3) {
    EventCamera::loadDefaults();
}

void EventCamera::loadDefaults() {
    Event::loadDefaults();
    mode = defaultInt(84);
    smooth = defaultFlag(98);
    shakeAmount = propertyDefaultValue(111);
    followOffset = propertyDefaultValue(178);
    followStiffness = propertyDefaultValue(179);
    followBackwards = defaultFlag(180);
    storedValue1 = propertyDefaultValue(250);
    storedValue2 = propertyDefaultValue(267);
}

GameObject* EventCamera::clone() const {
    auto* copy = new EventCamera();
    copy->mode = mode;
    copy->smooth = smooth;
    copy->shakeAmount = shakeAmount;
    copy->followOffset = followOffset;
    copy->followStiffness = followStiffness;
    copy->followBackwards = followBackwards;
    copy->storedValue1 = storedValue1;
    copy->storedValue2 = storedValue2;
    return completeClone(copy);
}

void EventCamera::setPosition(const Position& position) {
    GameObject::setPosition(position);
    // Mode 4 aims the camera at the placement, so moving this event also moves the camera's
    // destination.
    m_placementPosition = position;
}

void EventCamera::reset() {
    Event::reset();
    // This follows the base reset so that the placement takes whatever position that reset leaves.
    m_placementPosition = GameObject::position();
}

uint8_t EventCamera::execute() {
    World* world = this->world();
    if (!enabled || !world) {
        return 1;
    }
    switch (mode) {
    case 0:
    case 1: {
        const float speed = mode == 0 ? 1.0f : 0.0f;
        world->logicSwitches().scrollAt(speed, smooth);
        // A camera move that mode 4 may have begun ends here, as scrolling or following takes
        // over; a shake leaves it running.
        world->m_cameraMove.running = false;
        break;
    }
    case 2:
        world->logicSwitches().follow(followBackwards, followOffset, followStiffness);
        world->m_cameraMove.running = false;
        break;
    case 3:
        if (EventWorldActions::addShake) {
            EventWorldActions::addShake(*world, shakeAmount);
        }
        break;
    case 4: {
        // The smooth flag picks between a travelling move and a jump; both get the x coordinate
        // alone.
        const auto& move = smooth ? EventWorldActions::moveCameraTo : EventWorldActions::jumpCameraTo;
        if (move) {
            move(*world, placementPosition().x);
        }
        break;
    }
    default:
        break;
    }
    return 1;
}

int32_t EventCamera::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    const int32_t result = Event::writeSignalRecord(buffer, saveMap);
    buffer.appendByte(static_cast<uint8_t>(mode));
    buffer.appendByte(smooth ? 1 : 0);
    buffer.appendFloat(shakeAmount);
    buffer.appendFloat(followOffset);
    buffer.appendFloat(followStiffness);
    buffer.appendByte(followBackwards ? 1 : 0);
    buffer.appendFloat(storedValue1);
    buffer.appendFloat(storedValue2);
    return result;
}

int32_t EventCamera::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                      const ReceiverMap& receivers) {
    if (version < 21 || Event::readSignalRecord(version, buffer, objects, receivers) != 0) {
        return 1;
    }
    if (version <= 25) {
        readOldPlacement(buffer);
    }
    mode = buffer.readByte();
    smooth = buffer.readByte() != 0;
    shakeAmount = CheckedRead::value(buffer);
    followOffset = CheckedRead::coordinate(buffer);
    followStiffness = CheckedRead::value(buffer);
    followBackwards = buffer.readByte() != 0;
    // Fields a record is too old to carry keep their present values: version 28 brings
    // storedValue1 but leaves storedValue2 untouched.
    if (version >= 27) {
        storedValue1 = CheckedRead::value(buffer);
    }
    if (version >= 30) {
        storedValue2 = CheckedRead::value(buffer);
    }
    return finishRead(buffer);
}

// ---- Game logic

EventGameLogic::EventGameLogic() : Event(8) {
    EventGameLogic::loadDefaults();
}

void EventGameLogic::loadDefaults() {
    Event::loadDefaults();
    mode = defaultInt(151);
    value = propertyDefaultValue(176);
    achievementId = firstAchievementId();
}

GameObject* EventGameLogic::clone() const {
    auto* copy = new EventGameLogic();
    copy->mode = mode;
    copy->value = value;
    return completeClone(copy);
}

int32_t EventGameLogic::achievementHash(std::string_view id) {
    uint32_t h = 0;
    for (char c : id) {
        // Unsigned arithmetic lets the product wrap around. Going through int8_t makes bytes from
        // 128 up count as negative whether or not char is signed, so a stored hash matches on
        // every platform.
        h = h * 65599u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
    }
    const auto folded = static_cast<int32_t>(h);
    // The upper half is folded into the lower: "ab" gives 97 * 65599 + 98 = 6363201, whose upper
    // half is 97, and the XOR makes 6363168. An empty id gives 0, the value readSignalRecord()
    // takes as no achievement.
    return folded ^ (folded >> 16);
}

std::string EventGameLogic::achievementIdForHash(int32_t hash) {
    std::string found;
    forEachAchievementId([&](std::string_view id) {
        // If two ids share a hash, the first in file order wins; with no match the result is
        // empty.
        if (achievementHash(id) != hash) {
            return false;
        }
        found = id;
        return true;
    });
    return found;
}

uint8_t EventGameLogic::execute() {
    World* world = this->world();
    if (!enabled || !world) {
        return 1;
    }
    switch (mode) {
    case 0:
    case 1:
        world->logicSwitches().setPlayerInputEnabled(mode == 1);
        break;
    case 2:
    case 3:
        world->logicSwitches().setOffscreenDeath(mode == 3);
        break;
    case 4:
        // A damaged record's number that is not one would stall the clock for good.
        if (isFiniteFloat(value)) {
            world->m_timeScaleTarget = value;
        }
        break;
    case 5: {
        // The achievements are checked before the level is marked as ended and before the play
        // state changes, so the check sees the level still in play.
        if (EventWorldActions::checkLevelEndAchievements) {
            EventWorldActions::checkLevelEndAchievements(*world);
        }
        world->logicSwitches().endByLogic();
        const LevelInfo* info = world->levelInfo();
        const bool briefPending = info && info->briefPending();
        // While a brief is pending the fade is not started here, though endByLogic() has already
        // been called.
        if (!briefPending && EventWorldActions::setState) {
            EventWorldActions::setState(*world, PlayState::EndFade);
        }
        break;
    }
    case 6:
        stopAmbience(false);
        break;
    case 7:
        if (world->m_itemEffects) {
            world->m_itemEffects->reset();
        }
        break;
    case 8: {
        // Nothing is reported from a world with an editor, or from one without an achievements
        // object.
        if (world->m_editor || !world->m_achievements) {
            break;
        }
        // This one achievement does not count in a run that restarted at a checkpoint or used a
        // checkpoint skip.
        if (achievementId == "flipping_do_not_stop_time" &&
            (world->m_checkpointRestarts != 0 || world->m_checkpointSkipUsed)) {
            break;
        }
        world->m_achievements->reportAchievementProgress(achievementId, 100, false, true);
        break;
    }
    case 9:
        // Without level info the ambience for dawn is played.
        playAmbience(world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::Dawn, false);
        break;
    case 10:
    case 11:
        // Mode 10 suspends the level end and mode 11 lifts the suspension.
        world->logicSwitches().suspendLevelEnd(mode == 10);
        break;
    default:
        break;
    }
    return 1;
}

int32_t EventGameLogic::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    const int32_t result = Event::writeSignalRecord(buffer, saveMap);
    buffer.appendByte(static_cast<uint8_t>(mode));
    buffer.appendFloat(value);
    buffer.appendInt(achievementHash(achievementId));
    return result;
}

int32_t EventGameLogic::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                         const ReceiverMap& receivers) {
    if (version < 23 || Event::readSignalRecord(version, buffer, objects, receivers) != 0) {
        return 1;
    }
    if (version <= 25) {
        readOldPlacement(buffer);
    }
    mode = buffer.readByte();
    value = CheckedRead::value(buffer);
    const int32_t hash = buffer.readInt();
    // A hash of 0 keeps the id set before, normally the first of the list from loadDefaults(); an
    // unknown nonzero hash leaves the id empty.
    if (hash != 0) {
        achievementId = achievementIdForHash(hash);
    }
    return finishRead(buffer);
}

} // namespace q::SignalSystem
