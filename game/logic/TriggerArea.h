#pragma once

#include "engine/core/math/Point.h"
#include "game/logic/Trigger.h"
#include "services/util/XmlAttributes.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine::ui {
class LayerColorWithBorder;
}

namespace q::SignalSystem {

// A rectangular sensor (trigger kind 0) that fires output 0 when a body of a chosen class starts
// touching it. triggerMask: bit 0 avatars of players, bit 1 dynamic obstacles, bit 2 static
// obstacles and edges. Listed objects (targets) fire it whatever the mask, except a player's avatar,
// which fires it only by bit 0; an object emitter in the list stands for the objects it spawns.
// With fireOnce the first firing disables it until a restart re-arms it. A dynamic area trigger
// falls under the world's gravity (the physics world has none of its own).
class TriggerArea : public Trigger {
public:
    TriggerArea();
    ~TriggerArea() override;

    std::string name() const override { return "Area trigger"; }
    int32_t outputPropertyId(int32_t) const override { return 8; }
    bool canRotate() const override { return true; }
    bool canScale() const override { return true; }
    float minScale() const override { return 0.01f; }
    float maxScale() const override { return 15.0f; }
    // The larger side over 12.
    float scale() const override;
    // Both sides scaled so that the larger becomes 12 s; the body is made anew.
    void setScale(float s) override;

    void loadDefaults() override;
    // Empties the outputs and takes the editor lines of the targets away (the list stays).
    void disconnectAll() override;
    GameObject* clone() const override;
    // The sensor box at the transform; in the editor outside its play modes also the picking
    // fixtures, the icon and the green rectangle of the box (border).
    void createBody(const Position& position, float angle) override;
    // The editor's moves carry the rectangle along.
    void setPosition(const Position& position) override;
    void setAngle(float angle) override;
    // Shows or hides the icon and the rectangle; the body follows as the hit trigger's does.
    void setVisible(bool visible) override;
    // The icon at o x 255, the border at o x 150.
    void setOpacity(float opacity) override;
    // The icon between the tick's two transforms; the border takes the icon's place and rotation.
    void interpolateDisplay(float fraction) override;
    // The object's filter reaches the editor's picking fixtures only: the sensor box keeps its own,
    // also when the world's time stop switches the trigger between dynamic and static.
    void applyCollisionFilter(const b2Filter& filter) override;
    void handleContact(GameObject* other, void* record) override;
    void start() override { savedEnabled = enabled; }
    void resetAtRestart(bool checkpointRestart) override;
    void update() override;

    void fire();
    // The editor's resize handle: the box's rotated corner (+width / 2, +height / 2), in points of
    // the trigger's layer; a handle move in points grows the box by twice the move in its own
    // frame, and the box is made anew.
    engine::Point scalerHandlePosition() const;
    void resizeByDrag(float dx, float dy);
    // A target listed twice is listed once; in the editor each added target gets its line.
    void addTarget(GameObject* object);
    void removeTarget(GameObject* object);

    // Trigger base, float width, float height, byte fireOnce, the five body parameters, byte
    // triggerMask, uint16 target count and one uint16 index per target that the save holds.
    // Versions 18 to 25 put float x, y and angle after the base and keep the flag bytes beside the
    // body parameters; older records are not readable.
    int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             const ReceiverMap& receivers) override;

    // Whether the emitter spawned the object; installed by the object emitter's class. Without it
    // no spawned object fires an area trigger through a listed emitter.
    static inline std::function<bool(const GameObject* emitter, const GameObject* object)> spawnedBy;

private:
    void createEditorVisuals();
    void placeBorder();
    void removeBorder();

public:
    float width = 4.0f;
    float height = 4.0f;
    bool fireOnce = true;
    bool fired = false;
    bool savedEnabled = true;
    b2Vec2 m_pendingForce{0.0f, 0.0f};
    float m_pendingTorque = 0.0f;
    // The editor's rectangle of the box, filed with the world's render layer (null outside the
    // editor).
    engine::ui::LayerColorWithBorder* border = nullptr;
    // Forces that other objects deposit this tick (magnets, fans, force objects, emitter pushes).
    b2Vec2 pendingForce() const override { return m_pendingForce; }
    float pendingTorque() const override { return m_pendingTorque; }
    void setPendingForce(const b2Vec2& force, float torque) override {
        m_pendingForce = force;
        m_pendingTorque = torque;
    }
    uint8_t triggerMask = 0;
    std::vector<GameObject*> targets;

private:
    bool fires(const GameObject* other) const;
};

// Box2D of our version leaves a dynamic body whose fixtures have no density without mass, and no
// force moves it; such a body weighs 1 kg without rotational inertia here, as it did in the
// versions the triggers were first made with. Box2D takes the mass back at every change of the
// body's type, so the triggers see to it before they push their bodies.
void keepUnitMass(b2Body* body);

} // namespace q::SignalSystem
