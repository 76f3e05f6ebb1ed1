#pragma once

#include "engine/core/math/KeptCosSin.h"
#include "game/elements/forces/Forces.h"

namespace q {

// An invisible thruster or torque source that drives one target: every tick while enabled it hands
// the target a constant force along its own axis (linear mode) or a constant torque (angular mode),
// as the target's pending force and torque. It rides its target: a reset notes its offset and
// relative angle, which it keeps while the target moves and turns.
class ForceObject : public RidingElement {
public:
    enum Mode : int32_t { Linear = 0, Angular = 1 };

    explicit ForceObject(World* world);
    // Placed in the editor at the transform, in the mode of the catalogue entry.
    ForceObject(World* world, const Position& position, float angle, int32_t mode);

    GameObject* clone() const override;
    int32_t typeId() const override { return ObjectType::ForceObject; }
    std::string name() const override { return "Force Object"; }
    void setPosition(const Position& position) override;
    void setAngle(float angle) override;
    void setVisible(bool visible) override;
    void reset() override;
    // The enabler switches the push.
    std::optional<bool> logicSwitch() const override { return enabled; }
    void setLogicSwitch(bool on, bool) override { enabled = on; }
    bool canRotate() const override { return m_mode == Linear; }
    bool canScale() const override { return false; }
    bool canMirror() const override { return false; }
    bool editorCapabilityA() const override { return false; }
    bool editorCapabilityB() const override { return false; }

    // Version 1: byte mode, float strength, float torque, byte enabled, byte applyAtPosition, byte
    // fixedDirection, int16 target (-2 - p for the avatar of player p without an index).
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    // Versions 0 and 1 alike; later ones are refused.
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    int32_t mode() const { return m_mode; }
    void setTargetObject(GameObject* object);
    GameObject* targetObject() const { return m_target; }
    // The player (0 to 3) whose avatar is the target, -1 for another target; kept while the avatars
    // are made anew so that the next reset aims at that player's new first avatar.
    int32_t targetPlayer() const { return m_targetPlayer; }
    // The world let go of the target (the target stays named by its player when it was an avatar).
    void forgetTarget();
    // After the avatars were made anew: aims at the target player's first avatar again.
    void reaimAtPlayer();

    // One tick in play while time runs: rides the target, then, when enabled, pushes it.
    void step();

    float forceStrength = 0.0f;
    float torque = 0.0f;
    bool enabled = true;
    bool applyAtPosition = false;
    bool fixedDirection = false;

protected:
    std::string markerShape() const override;

private:
    XmlNode* definition() const;

    int32_t m_mode = Linear;
    GameObject* m_target = nullptr;
    int32_t m_targetPlayer = -1;
    Position m_linkOffset;
    float m_linkAngle = 0.0f;
    // The linear push's direction as last worked out.
    engine::KeptCosSin<double> m_direction;
    RidingTurn m_ridingTurn;
};

} // namespace q
