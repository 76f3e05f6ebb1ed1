#pragma once

#include "engine/core/math/Point.h"
#include "game/elements/forces/Forces.h"

namespace q {

class ParticleEffect;

// A fan: a rectangle in front of it (along its local up) in which avatars, dynamic items and dynamic
// obstacles are pushed along its axis (a negative strength pulls them back). The push weakens
// linearly with the distance along the axis and with the distance from it. An air-stream effect,
// tuned by the strength through the definition's table, shows the stream. It may ride another
// object. In play it is a point with an axis; in the editor a picking body and an icon.
class BlowVacuum : public RidingElement {
public:
    // The particle settings of one strength, blended from the effect table.
    struct EffectTuning {
        float count = 0.0f;
        float life = 0.0f;
        float startSize = 0.0f;
        float endSize = 0.0f;
        float speed = 0.0f;
        bool operator==(const EffectTuning&) const = default;
    };

    explicit BlowVacuum(World* world);
    // Placed in the editor at the point.
    BlowVacuum(World* world, const Position& position);
    ~BlowVacuum() override;

    GameObject* clone() const override;
    int32_t typeId() const override { return ObjectType::BlowVacuum; }
    std::string name() const override { return "Blow Vacuum"; }
    void setPosition(const Position& position) override;
    void setAngle(float angle) override;
    float scale() const override;
    void setScale(float scale) override;
    void setActive(bool active) override;
    void setVisible(bool visible) override;
    void reset() override;
    void storePlacementFromBody() override;
    bool canMirror() const override { return false; }
    bool editorCapabilityB() const override { return false; }

    // Version 2: float strength, float height, float width, byte blowing, byte effectVisible, int16
    // linked object.
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    // Versions 0 (x, y, angle first, no effectVisible), 1 (no effectVisible) and 2.
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    void setEnabled(bool on);
    bool blowing() const { return m_blowing; }
    // The enabler switches the air stream.
    std::optional<bool> logicSwitch() const override { return m_blowing; }
    void setLogicSwitch(bool on, bool) override { setEnabled(on); }
    void setEffectVisible(bool on);
    // The editor's resize handle: the stream's rotated corner (+width / 2, +height / 2) from the
    // mouth, in points of the object's layer; a handle move in points grows width and height by
    // twice the move in the object's own frame.
    engine::Point scalerHandlePosition() const;
    void resizeByDrag(float dx, float dy);
    bool effectVisible() const { return m_effectVisible; }
    void setLinkedObject(GameObject* object);
    GameObject* linkedObject() const { return m_linked; }
    ParticleEffect* effect() const { return m_effect; }
    void forgetEffect() { m_effect = nullptr; }
    // Sets the air stream's particles from the strength (also the strength property's handler).
    void tuneEffect();
    // The table's settings for a strength: between two rows blended, below the first or from the
    // last on the row at or below it (zeros without one).
    static EffectTuning tuningFor(const XmlNode* table, float strength);

    // One tick in play while time runs: rides the linked object, then, while blowing, pushes.
    void step();

    float blowStrength = 0.0f;
    float blowWidth = 0.0f;
    float blowHeight = 0.0f;

protected:
    std::string markerShape() const override;

private:
    void createEffect();
    void clampSizes();

    bool m_blowing = true;
    bool m_effectVisible = true;
    GameObject* m_linked = nullptr;
    Position m_linkOffset;
    RidingTurn m_ridingTurn;
    // What a push works out from the fan's size and turn, kept while they stay: the stream's box
    // (for the size it was made for), the turn of its placement and its axis.
    b2PolygonShape m_area;
    float m_areaWidth = 0.0f;
    float m_areaHeight = 0.0f;
    bool m_areaMade = false;
    RidingTurn m_pushTurn;
    engine::KeptCosSin<double> m_axisTurn;
    float m_linkAngle = 0.0f;
    ParticleEffect* m_effect = nullptr;
    uint32_t m_effectCapacity = 0;
};

} // namespace q
