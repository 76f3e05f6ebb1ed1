#pragma once

#include "game/elements/forces/Forces.h"
#include "platform/AudioEvents.h"

#include <array>

namespace q {

class ParticleEffect;

// An invisible attracting circle: every tick in play an enabled magnet pulls the avatars, dynamic
// items and dynamic obstacles within its radius towards its centre, with a force that falls off
// linearly with the distance of the object's edge from the centre. It may ride another object, show
// its effect and plays a looping sound that follows how near avatars and other objects are. In play
// it has no body; in the editor a picking body and an icon.
class Magnet : public RidingElement {
public:
    explicit Magnet(World* world);
    // Placed in the editor at the point.
    Magnet(World* world, const Position& position);
    ~Magnet() override;

    GameObject* clone() const override;
    int32_t typeId() const override { return ObjectType::Magnet; }
    std::string name() const override { return "Magnet"; }
    void setPosition(const Position& position) override;
    void setActive(bool active) override;
    void setVisible(bool visible) override;
    void releaseSoundEvent(void* event) override;
    void reset() override;
    void storePlacementFromBody() override;
    bool canRotate() const override { return false; }
    bool canScale() const override { return false; }
    bool canMirror() const override { return false; }
    bool editorCapabilityA() const override { return false; }
    bool editorCapabilityB() const override { return false; }

    // Version 5: float strength, float radius, byte enabled, byte showEffect, int16 linked object.
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    // Versions 3 (x, y first, no showEffect), 4 (x, y first) and 5; any other is damaged.
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    void setEnabled(bool on);
    bool enabled() const { return m_enabled; }
    // The enabler switches the pull.
    std::optional<bool> logicSwitch() const override { return m_enabled; }
    void setLogicSwitch(bool on, bool) override { setEnabled(on); }
    void setLinkedObject(GameObject* object);
    GameObject* linkedObject() const { return m_linked; }
    void setShowEffect(bool on);
    bool showEffect() const { return m_showEffect; }
    ParticleEffect* effect() const { return m_effect; }
    // Forgets the effect (the world removed it).
    void forgetEffect() { m_effect = nullptr; }

    // One tick in play while time runs: rides the linked object, then, when enabled, pulls.
    void step();
    // The loop sound's parameters 0 (near other objects), 1 (strength) and 2 (near avatars) as the
    // last step left them.
    const std::array<float, 3>& soundParameters() const { return m_soundParameters; }

    float strength = 0.0f;
    float radius = 0.0f;

protected:
    std::string markerShape() const override;

private:
    void createEffect();
    void createLoopSound();
    void updateLoopSound(float nearOthers, float nearAvatars);
    void dropLoopSound(bool immediate);

    bool m_enabled = true;
    bool m_showEffect = true;
    GameObject* m_linked = nullptr;
    float m_linkOffset[2] = {0.0f, 0.0f};
    RidingTurn m_ridingTurn;
    // The turn of the pull's circle, kept from tick to tick.
    RidingTurn m_pushTurn;
    ParticleEffect* m_effect = nullptr;
    platform::EventHandle m_loopSound;
    std::array<float, 3> m_soundParameters{};
};

} // namespace q
