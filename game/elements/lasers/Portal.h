#pragma once

#include "game/objects/core/GameObject.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class World;

namespace engine {
class Sprite;
}

namespace q {

// One end of a pair of linked portals. An object that touches the passage comes out at the centre
// of the partner, turned by the angle between the two and moving out along the partner's facing at
// its old speed. Three kinds: 0 normal, 1 cube (an avatar passing turns into its cube form) and 2
// loop (larger, passes objects up to 4 m). Pairs form by the order portals are added to the world;
// the link is not stored in the level file.
//
// The collision shape has three sorts of fixture, told apart by category bits: the passage (a
// sensor without 0x8000), the exit zone (a sensor with 0x8000; leaving it ends an object's
// transit) and the rim (solid, 0x2000; passable from the front only).
class Portal : public GameObject {
public:
    // For the level reader of the world (null: made on its own).
    explicit Portal(World* world);
    // The editor's placement in its world: body and graphics at the point, angle 0.
    Portal(World* world, const Position& at);
    Portal(const Portal& other);
    ~Portal() override;

    void loadDefaults() override;
    GameObject* clone() const override;
    void createBody(const Position& position, float angle) override;
    void destroyNode() override;
    void setPosition(const Position& position) override;
    void setAngle(float angle) override;
    void setNodePosition(const Position& position) override;
    void setNodeAngle(float angle) override;
    void endContact(GameObject* other, b2Contact* contact) override;
    void preSolve(GameObject* other, b2Contact* contact, const b2Manifold* oldManifold) override;
    void setPlacement(const Position& position, float angle) override;
    std::string name() const override { return "Portal"; }
    void setVisible(bool visible) override;
    void setOpacity(float opacity) override;
    int32_t typeId() const override { return ObjectType::Portal; }
    void handleContact(GameObject* other, void* record) override;
    void reset() override;
    // The snapshot before the last fixed step of a frame.
    void storePreviousTransform() override;
    bool canScale() const override { return false; }
    bool canMirror() const override { return false; }
    bool editorCapabilityA() const override { return false; }
    void applyCollisionFilter(const b2Filter& filter) override;
    // The level logic's switch: the pair's enabled flag.
    std::optional<bool> logicSwitch() const override { return enabled; }
    void setLogicSwitch(bool on, bool) override { setEnabled(on); }
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    void createGraphics();
    // Switches this portal and its partner (both flash).
    void setEnabled(bool on);
    // Changes this portal's and its partner's kind; the body and graphics are made anew.
    void setKind(int32_t kind);
    void forget(const GameObject* object);
    void step();
    void updateGraphics(float alpha, float beta);
    // The transit entry of the object: -1 in transit, else the running tick it left the exit
    // zone; absent: -2.
    int32_t transitTick(const GameObject* object) const;
    // The largest bounding radius that passes this kind.
    float passLimit() const { return kind == 2 ? 4.0f : 1.05f; }

    Portal* linkedPortal = nullptr;
    bool enabled = true;
    // Per object that came out of this portal, in the order they came out (never by address).
    std::vector<std::pair<const GameObject*, int32_t>> transitTicks;
    b2Vec2 m_pendingForce{0.0f, 0.0f};
    float m_pendingTorque = 0.0f;
    // Forces that other objects deposit this tick (magnets, fans, force objects, emitter pushes).
    b2Vec2 pendingForce() const override { return m_pendingForce; }
    float pendingTorque() const override { return m_pendingTorque; }
    void setPendingForce(const b2Vec2& force, float torque) override {
        m_pendingForce = force;
        m_pendingTorque = torque;
    }
    int32_t kind = 0;
    engine::Sprite* background = nullptr;
    engine::Sprite* lightSprite1 = nullptr;
    engine::Sprite* lightSprite2 = nullptr;
    engine::Sprite* glowSprite1 = nullptr;
    engine::Sprite* glowSprite2 = nullptr;
    engine::Sprite* maskSprite = nullptr;
    float lightLevel = 255.0f;
    float previousLightLevel = 255.0f;
    float flashBlend = 0.0f;
    float glowLevel = 0.0f;
    float glowOpacity = 0.0f;
    float previousGlowOpacity = 0.0f;
    int32_t lastChangeTick = -1000;
    int32_t lightPhase = 0;
    uint8_t lightColor[3] = {255, 255, 255};

private:
    const char* shapeName() const;
    float shapeScale() const;
    float lightTarget(int32_t tick) const;
    void layoutSprites();
    void setTransit(const GameObject* object, int32_t tick);
    std::vector<engine::Sprite*> overlays() const;
};

// The world's portal list.
// From the world's filing of a new portal: pairs it with the one before it when it is the second
// of a pair.
void addPortal(World& world, Portal* portal);
// From the world's removal of a portal: its partner goes with it.
void removePortal(World& world, Portal* portal);
// Every other removed object is forgotten by every portal.
void portalObjectRemoved(World& world, GameObject* object);
// The level's (re)start: one light phase per pair from the world's random generator; every portal
// reset and put to sleep.
void resetPortals(World& world);
// Portals outside the keep set go to sleep, the others step unless time stands still.
void updateActivePortals(World& world);
// After the editor copied objects: copies of linked portals link to each other's copies.
void remapPortalLinks(const std::vector<GameObject*>& sources, const std::vector<GameObject*>& copies);

} // namespace q
