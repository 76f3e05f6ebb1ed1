/*
 * Lets a placed marker show and switch the world's time stop. The stop itself lives in the world,
 * so time scapes of one world report the same state. In each tick step() picks targets for opacity
 * and scale and glides towards them, and blendDisplay() draws between the values
 * storePreviousTransform() saved and the new ones. The manager's reset can start play with time
 * already stopped.
 */
#include "game/elements/forces/TimeScape.h"

#include "game/elements/markers/MarkerObject.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/ElementLists.h"
#include "game/world/core/World.h"
#include "services/bytes/ByteBuffer.h"

#include <cmath>

namespace q {

TimeScape::TimeScape(World* world) : OverlayMarker(world, "time_scape", "obstacles/timescape-detail.png") {
    takePhysicsDefaults();
    stopTimeAtStart = propertyDefaultValue(387) != 0.0f;
}

TimeScape::TimeScape(World* world, const Position& position) : TimeScape(world) {
    createBody(position, 0.0f);
    createSprites();
    storePlacementFromBody();
}

GameObject* TimeScape::clone() const {
    auto* copy = new TimeScape(world());
    copy->copyFrom(*this);
    copy->stopTimeAtStart = stopTimeAtStart;
    copy->createBody(position(), angle());
    copy->createSprites();
    copy->storePlacementFromBody();
    return copy;
}

bool TimeScape::isEnabled() const {
    const World* world = this->world();
    return world && world->m_timeStopped;
}

void TimeScape::setEnabled(bool on) {
    World* world = this->world();
    // The switch goes through a function hook that may be unset; the call then changes nothing.
    if (world && ElementLists::setTimeStopped) {
        ElementLists::setTimeStopped(*world, on);
    }
}

void TimeScape::reset() {
    GameObject::reset();
    clearPending();
    // A marker that stops time at the start shows its overlay fully from the first frame instead
    // of fading in.
    setAllDetailOpacities(stopTimeAtStart ? 255 : 0);
    m_pulseScale = m_previousPulseScale = m_targetPulseScale = 1.0f;
    placeSprites(1.0f, 0.0f, 1.0f);
}

// Has to run before step() changes the values, or blendDisplay() would have nothing to blend
// between.
void TimeScape::storePreviousTransform() {
    GameObject::storePreviousTransform();
    m_previousDetailOpacity = m_detailOpacity;
    m_previousPulseScale = m_pulseScale;
}

void TimeScape::step() {
    const World* world = this->world();
    m_angle = angle();
    if (world && world->m_timeStopped) {
        // The sine runs through a cycle in about 94 ticks, and s stays between -1.571 and 0.429.
        // The target opacity thus swings between 163 and 214, and the target scale between about
        // 0.92 and 1.02.
        const float s =
            std::sin(static_cast<float>(world->m_tick - world->timeStopTick()) / 15.0f) + 1.0f - 1.5707964f;
        m_targetDetailOpacity = static_cast<uint8_t>((s * 0.2f * 0.5f + 0.8f) * 255.0f);
        m_targetPulseScale = s * 0.1f * 0.5f + 1.0f;
    } else {
        m_targetDetailOpacity = 0;
        m_targetPulseScale = 1.0f;
    }
    // Each tick covers a tenth of the way: from 0 towards 189 gives 18, then 35. The cast rounds
    // down, so a fade towards 0 does reach 0.
    m_detailOpacity = static_cast<uint8_t>(m_targetDetailOpacity * 0.1f + m_detailOpacity * 0.9f);
    m_pulseScale = m_pulseScale * 0.9f + m_targetPulseScale * 0.1f;
    clearPending();
}

void TimeScape::blendDisplay(float alpha, float oneMinusAlpha) {
    placeSprites(alpha, oneMinusAlpha, m_pulseScale * alpha + m_previousPulseScale * oneMinusAlpha);
}

int32_t TimeScape::writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    OverlayMarker::writeRecord(buffer, saveMap);
    buffer.appendByte(stopTimeAtStart ? 1 : 0);
    return 0;
}

int32_t TimeScape::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable&, const ObjectSet&) {
    if (version < 0 || version > 2) {
        return 1;
    }
    if (!readBodyRecord(version, buffer)) {
        return 1;
    }
    // Versions 0 and 1 have no such byte, so the property default from the constructor stays.
    if (version == 2) {
        stopTimeAtStart = buffer.readByte() != 0;
    }
    return buffer.failed() ? 1 : 0;
}

void TimeScapeManager::tick(const KeepSet& physicsKeep) {
    ElementLists::tick(m_world, m_world.m_timeScapes, physicsKeep, ElementLists::Sleep::InWorld, true,
                       [](GameObject* object) {
                           if (auto* scape = objectAs<TimeScape>(object)) {
                               scape->step();
                           }
                       });
}

void TimeScapeManager::reset(uint32_t resetFlags, bool checkpointRestart) {
    ElementLists::reset(m_world, m_world.m_timeScapes, checkpointRestart, ElementLists::Sleep::InWorld);
    // Play starts when the editor view flag is absent, or when the test play flag is set with it;
    // the editor view flag alone does not count.
    const bool startsPlay = !(resetFlags & ResetEditorView) || (resetFlags & ResetEditorTestPlay);
    if (!startsPlay || isEditing(&m_world) || !ElementLists::setTimeStopped) {
        return;
    }
    for (const GameObject* object : m_world.m_timeScapes.all) {
        const auto* scape = dynamic_cast<const TimeScape*>(object);
        // One time scape that asks for it is enough, so the search ends at the first.
        if (scape && scape->stopTimeAtStart) {
            ElementLists::setTimeStopped(m_world, true);
            return;
        }
    }
}

} // namespace q
