#pragma once

#include "game/objects/core/GameObject.h"
#include "services/util/XmlAttributes.h"

#include <cstdint>
#include <string>

namespace engine {
class Sprite;
}

namespace q {

// A placed marker with a static body in play and the editor alike (gravity changers, time scapes):
// the body carries the fixtures of its definition's "collision" shape, a main sprite shows its
// "gfx" frame and an additive detail overlay on top fades in and out. Pushers may leave it a
// pending force and torque, which its step clears.
class OverlayMarker : public GameObject {
public:
    ~OverlayMarker() override;

    void createBody(const Position& position, float angle) override;
    void destroyNode() override;
    void setVisible(bool visible) override;
    bool canScale() const override { return false; }
    bool canMirror() const override { return false; }

    b2Vec2 pendingForce() const override { return m_pendingForce; }
    float pendingTorque() const override { return m_pendingTorque; }
    void setPendingForce(const b2Vec2& force, float torque) override {
        m_pendingForce = force;
        m_pendingTorque = torque;
    }

    uint8_t detailOpacity() const { return m_detailOpacity; }
    uint8_t targetDetailOpacity() const { return m_targetDetailOpacity; }
    engine::Sprite* detailSprite() const { return m_detail; }

    // Version 1 (gravity changer) and up: the five body parameters.
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;

protected:
    OverlayMarker(World* world, const char* definitionName, const char* detailFrame);
    // The record's body part by version: 0 the placement and the older flags and parameters,
    // otherwise the five parameters; then body, sprites and placement from the body. False when the
    // record is damaged.
    bool readBodyRecord(int32_t version, ByteBuffer& buffer);
    // The physics defaults of the definition's first fixture.
    void takePhysicsDefaults();
    // Builds the sprites at the body (or placement) transform.
    void createSprites();
    void setAllDetailOpacities(uint8_t opacity);
    // The overlay on the main sprite with the opacity blended by the weights, and the main sprite's
    // scale times `scaleFactor`.
    void placeSprites(float alpha, float oneMinusAlpha, float scaleFactor);
    void clearPending();

    XmlNode* m_definition = nullptr;
    std::string m_detailFrame;
    engine::Sprite* m_detail = nullptr;
    uint8_t m_detailOpacity = 0;
    uint8_t m_previousDetailOpacity = 0;
    uint8_t m_targetDetailOpacity = 0;
    b2Vec2 m_pendingForce{0.0f, 0.0f};
    float m_pendingTorque = 0.0f;
    float m_angle = 0.0f;
};

} // namespace q
