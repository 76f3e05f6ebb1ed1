/*
 * Turns the world's gravity towards the angle of whichever changer is current, with at most one
 * current at a time. World holds two pointers: the initial choice, made while editing, and the one
 * in play, which a reset sets back to the initial one. In play, setEnabled goes through
 * GravityChangerManager, which swaps the pointer and writes the gravity, while step fades the
 * detail sprites towards their target opacity.
 */
#include "game/elements/forces/GravityChanger.h"

#include "engine/scene/sprites/Sprite.h"
#include "game/elements/markers/MarkerObject.h"
#include "game/world/core/ElementLists.h"
#include "game/world/core/World.h"
#include "services/audio/SoundEvents.h"
#include "services/bytes/ByteBuffer.h"

#include <cmath>

namespace q {

namespace {

constexpr int32_t kSwitchOnSound = 25;

} // namespace

GravityChanger::GravityChanger(World* world)
    : OverlayMarker(world, "gravity_changer", "obstacles/gravity-detail.png") {
    takePhysicsDefaults();
}

// The body comes first, because the placement stored at the end is read back from it.
GravityChanger::GravityChanger(World* world, const Position& position) : GravityChanger(world) {
    createBody(position, 0.0f);
    createSprites();
    storePlacementFromBody();
}

// The copy starts at the source's present position and angle. It is not current even when the
// source is, since the world's pointers still name the source.
GameObject* GravityChanger::clone() const {
    auto* copy = new GravityChanger(world());
    copy->copyFrom(*this);
    copy->createBody(position(), angle());
    copy->createSprites();
    copy->storePlacementFromBody();
    return copy;
}

// The push points along the element's local up: angle 0 gives about (0, 9.81), upwards, and a half
// turn gives about (0, -9.81), the default gravity.
b2Vec2 GravityChanger::gravityAt(float angle) {
    const float a = angle + 1.5707964f;
    return b2Vec2(9.81f * std::cos(a), 9.81f * std::sin(a));
}

// Being enabled is not a flag of the object but a comparison with the world's pointer, so
// switching one changer on makes the others report false.
bool GravityChanger::isEnabled() const {
    World* world = this->world();
    if (!world) {
        return false;
    }
    GravityChangerManager manager(*world);
    return (isEditing(world) ? manager.initial() : manager.current()) == this;
}

void GravityChanger::setEnabled(bool on) {
    World* world = this->world();
    if (!world) {
        return;
    }
    if (isEditing(world)) {
        world->m_currentGravityChanger = on ? this : nullptr;
        // Both pointers move together while editing, so the editor's choice is also the one in
        // play.
        world->m_gravityChangerInPlay = world->m_currentGravityChanger;
        setAllDetailOpacities(on ? 255 : 0);
        if (body()) {
            placeSprites(1.0f, 0.0f, 1.0f);
        }
        return;
    }
    if (on) {
        if (body()) {
            const Position at = position();
            playSoundEventAtPoint(kSwitchOnSound, at.x, at.y, nullptr);
        }
        // Only the target is set here; step brings the visible opacity there over the following
        // ticks.
        m_targetDetailOpacity = 255;
    } else {
        m_targetDetailOpacity = 0;
    }
    GravityChangerManager(*world).setCurrent(this, on);
}

void GravityChanger::reset() {
    GameObject::reset();
    clearPending();
    m_angle = angle();
    // Relies on the manager having put the initial changer back in play before it resets the
    // objects.
    setAllDetailOpacities(isEnabled() ? 255 : 0);
    placeSprites(1.0f, 0.0f, 1.0f);
}

void GravityChanger::storePreviousTransform() {
    GameObject::storePreviousTransform();
    m_previousDetailOpacity = m_detailOpacity;
}

void GravityChanger::step() {
    m_angle = angle();
    // Moves a tenth of the way per tick and cuts off the fraction: fading out from 255 gives 229,
    // then 206. The cut also lets a fade-out arrive at 0, as 1 becomes 0.9 and then 0.
    m_detailOpacity = static_cast<uint8_t>(m_targetDetailOpacity * 0.1f + m_detailOpacity * 0.9f);
    clearPending();
}

void GravityChanger::blendDisplay(float alpha, float oneMinusAlpha) {
    placeSprites(alpha, oneMinusAlpha, 1.0f);
}

int32_t GravityChanger::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable&,
                                   const ObjectSet&) {
    // An unknown version is refused with 1 before anything is read from the buffer; 0 means
    // success.
    if (version < 0 || version > 1) {
        return 1;
    }
    return readBodyRecord(version, buffer) ? 0 : 1;
}

GravityChanger* GravityChangerManager::current() const {
    return dynamic_cast<GravityChanger*>(m_world.m_gravityChangerInPlay);
}

GravityChanger* GravityChangerManager::initial() const {
    return dynamic_cast<GravityChanger*>(m_world.m_currentGravityChanger);
}

// Switching on the current changer, or switching off another one, leaves the pointer alone and
// just writes the gravity again.
void GravityChangerManager::setCurrent(GravityChanger* changer, bool on) {
    GravityChanger* now = current();
    if (changer == now && !on) {
        m_world.m_gravityChangerInPlay = nullptr;
    } else if (changer != now && on) {
        // The previous one is switched off first, which makes none current for a moment.
        if (now) {
            // Calls back into setCurrent with off, which clears the pointer and restores the
            // default gravity; that branch goes no deeper. The new changer must therefore be
            // stored after this call, or it would be cleared.
            now->setEnabled(false);
        }
        m_world.m_gravityChangerInPlay = changer;
    }
    applyGravity();
}

void GravityChangerManager::applyGravity() {
    GravityChanger* changer = current();
    m_world.m_gravity = changer ? changer->gravity() : b2Vec2(0.0f, -9.81f);
}

void GravityChangerManager::tick(const KeepSet& physicsKeep) {
    ElementLists::tick(m_world, m_world.m_gravityChangers, physicsKeep, ElementLists::Sleep::InWorld, false,
                       [](GameObject* object) {
                           if (auto* changer = objectAs<GravityChanger>(object)) {
                               changer->step();
                           }
                       });
    // Runs after the steps, so a turning changer updates the gravity every tick. With none
    // current, m_gravity is left as it is.
    if (current()) {
        applyGravity();
    }
}

void GravityChangerManager::reset(bool checkpointRestart) {
    // Must precede the list reset, in which the changers ask isEnabled to choose their opacity.
    m_world.m_gravityChangerInPlay = m_world.m_currentGravityChanger;
    ElementLists::reset(m_world, m_world.m_gravityChangers, checkpointRestart, ElementLists::Sleep::InWorld);
    if (current()) {
        applyGravity();
    }
}

// Either pointer may name the object, or both, so they are checked separately and neither outlives
// it.
void GravityChangerManager::objectRemoved(GameObject* object) {
    if (m_world.m_gravityChangerInPlay == object) {
        m_world.m_gravityChangerInPlay = nullptr;
    }
    if (m_world.m_currentGravityChanger == object) {
        m_world.m_currentGravityChanger = nullptr;
    }
}

} // namespace q
