#pragma once

#include "game/objects/core/GameObject.h"
#include "services/bytes/RandomGenerator.h"
#include "services/util/XmlAttributes.h"

namespace engine {
class Sprite;
}

namespace q {

// A pair of decorative eyes in the scenery: two sprites of one eye frame of "eyes.xml" side by
// side, each with its own scale, mirroring and rotation, that blink at random moments drawn from a
// generator of their own. The blink counts in game time (the world's ticks less those spent with
// time stopped): while time stands still a running blink finishes but no new one starts. No body in
// play; in the editor a static body of two circles for picking.
class Eyes : public GameObject {
public:
    // Level loading into the world (null: made on its own): no definition until the record names
    // one; the blink seed from the clock.
    explicit Eyes(World* world);
    // A new pair of the definition with that id in the world.
    Eyes(World* world, const Position& position, int32_t layer, int32_t id);
    ~Eyes() override;

    GameObject* clone() const override;
    void createBody(const Position& position, float angle) override;
    Position position() const override;
    float angle() const override;
    void setPosition(const Position& position) override;
    void setAngle(float angle) override;
    void setScale(float scale) override;
    float scale() const override { return m_scale; }
    std::string name() const override;
    int32_t typeId() const override { return ObjectType::Eyes; }
    void reset() override;
    // The previous transform and openness, for blending.
    void storePreviousTransform() override;
    bool editorCapabilityB() const override { return false; }
    void blendDisplay(float alpha, float oneMinusAlpha) override;
    void stepDuringActivation() override { blinkStep(); }

    // One tick of blinking.
    void blinkStep();
    void setSpacing(float metres);
    // The first entry of "eyes.xml" with that id, the display built again from it (fresh sprites,
    // shown and unrotated, the scales kept); an id no entry carries keeps the current entry.
    void setDefinitionId(int32_t id);
    // The scale of the first (0) or second (1) eye, under its blink.
    void setEyeScale(int32_t eye, float scale);
    float eyeScale(int32_t eye) const { return eye == 0 ? m_leftScale : m_rightScale; }
    // The blink seed, kept within ±kSeedRange as a level file's is (a restart adds the tick to it).
    void setBlinkSeed(int32_t seed);

    // byte id, float spacing, byte mirrored, int32 draw order, int32 blink seed, float left and
    // right scale, bytes left and right flipped, float left and right rotation.
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    // Versions 4 (with float x, y and angle first) and 5. Anything else, a short record or a number
    // that is not one: 1.
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    XmlNode* definition() const { return m_definition; }
    float openness() const { return m_openness; }
    float targetOpenness() const { return m_targetOpenness; }
    int32_t blinkSeed() const { return m_blinkSeed; }
    float spacing() const { return m_spacing; }
    engine::Sprite* leftEye() const { return m_leftEye; }
    engine::Sprite* rightEye() const { return m_rightEye; }

    static constexpr int32_t kSeedRange = 15000000;

private:
    static XmlNode* findDefinition(int32_t id);
    void buildSprites();
    void removeSprites();
    int32_t gameTime() const;

    XmlNode* m_definition = nullptr;
    RandomGenerator m_blinkRandom;
    int32_t m_blinkSeed = 0;
    engine::Sprite* m_leftEye = nullptr;
    engine::Sprite* m_rightEye = nullptr;
    float m_leftScale = 1.0f;
    float m_rightScale = 1.0f;
    float m_spacing = 0.0f;
    bool m_mirrored = false;
    float m_openness = 1.0f;
    float m_previousOpenness = 1.0f;
    float m_targetOpenness = 1.0f;
    int32_t m_closedSince = -1;
    int32_t m_openUntil = 0;
    float m_scale = 1.0f;
    Position m_currentPosition;
    float m_currentAngle = 0.0f;
};

} // namespace q
