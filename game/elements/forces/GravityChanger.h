#pragma once

#include "game/elements/forces/OverlayMarker.h"

#include <box2d/box2d.h>

class World;
class KeepSet;

namespace q {

// A marker whose angle turns the level's gravity: while it is the current changer, gravity has
// magnitude 9.81 along its turned up axis. At most one changer is current; level logic switches
// them, and the editor marks the one current at level start. The current changer's detail overlay
// fades in, the others' fade out.
class GravityChanger : public OverlayMarker {
public:
    explicit GravityChanger(World* world);
    // Placed in the editor at the point.
    GravityChanger(World* world, const Position& position);

    GameObject* clone() const override;
    int32_t typeId() const override { return ObjectType::GravityChanger; }
    std::string name() const override { return "Gravity Changer"; }
    void reset() override;
    void storePreviousTransform() override;
    bool editorCapabilityA() const override { return false; }

    // Versions 0 and 1 (the chunk's trailing index of the initial changer is the level file's).
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    // While the editor edits: marks this changer (on) or none (off) current at level start. In play:
    // makes it current (on, with its sound) or not (off).
    void setEnabled(bool on);
    bool isEnabled() const;
    // The enabler makes the changer current or not.
    std::optional<bool> logicSwitch() const override { return isEnabled(); }
    void setLogicSwitch(bool on, bool) override { setEnabled(on); }

    // The gravity of a changer at the angle: 9.81 × (−sin a, cos a), in single precision.
    static b2Vec2 gravityAt(float angle);
    b2Vec2 gravity() const { return gravityAt(body() ? body()->GetAngle() : m_angle); }

    // One tick while time runs: the angle, the overlay's fade, the pending push cleared.
    void step();
    void blendDisplay(float alpha, float oneMinusAlpha) override;
};

// The world's gravity changers: the list (World::m_gravityChangers), the current changer in play
// (World::m_gravityChangerInPlay) and the one current at level start (World::m_currentGravityChanger,
// the GRAV chunk's index).
class GravityChangerManager {
public:
    explicit GravityChangerManager(World& world) : m_world(world) {}

    GravityChanger* current() const;
    GravityChanger* initial() const;
    // Off for the current changer: none is current. On for another: the current one is switched off
    // and this one becomes current. Then the world's gravity follows.
    void setCurrent(GravityChanger* changer, bool on);
    // The world's gravity from the current changer, or (0, −9.81) without one.
    void applyGravity();

    // The tick: changers the keep set lost go to sleep, the others step unless time stands still;
    // then gravity follows the current changer (also while time stands still).
    void tick(const KeepSet& physicsKeep);
    // The restart: the initial changer is current again; every changer reset and asleep.
    void reset(bool checkpointRestart);
    // A removed changer is neither current nor initial.
    void objectRemoved(GameObject* object);

private:
    World& m_world;
};

} // namespace q
