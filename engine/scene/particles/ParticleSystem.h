#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/particles/ParticleRecord.h"
#include "engine/scene/textures/BlendFunc.h"
#include "engine/scene/textures/Color3B.h"
#include "engine/scene/textures/Color4F.h"
#include "engine/scene/textures/TextureProtocol.h"

#include <cstdint>

namespace engine {

class Dictionary;
class ParticleBatchNode;
class Texture2D;

// An emitter of short-lived textured particles, configured from a particle property list or by the
// setters. It keeps a fixed pool of records: live particles occupy indices 0 to getParticleCount()
// minus 1, and a dead one is replaced by the last live one.
//
// The simulation (update) and the building of quads (updateQuads) are separate: a caller that
// simulates at a fixed step saves the previous state before each step (savePreviousState) and builds
// quads once per drawn frame with weights of the current and the previous state. The base class
// writes no quads; ParticleSystemQuad does.
//
// Lengths of the emitter settings are multiplied by the unit scale (the setters of speed, speed
// variance and the four sizes, and every length read from a dictionary). Random variances come from
// ParticleRandom, so a fixed seed pins a run. The texture is not owned: the texture cache or the
// batch node keeps it alive.
class ParticleSystem : public Node, public TextureProtocol {
public:
    enum EmitterMode : int32_t { Gravity = 0, Radius = 1 };
    enum PositionType : int32_t { Free = 0, Relative = 1, Grouped = 2 };
    // The duration that means "emit forever", and the end size and end radius that mean "keep the
    // start value".
    static constexpr float kDurationInfinity = -1.0f;
    static constexpr float kStartSizeEqualToEndSize = -1.0f;
    static constexpr float kStartRadiusEqualToEndRadius = -1.0f;
    // The most bytes an embedded "textureImageData" image may inflate to.
    static constexpr unsigned long kEmbeddedImageCap = 4ul << 20;

    ~ParticleSystem() override;

    // Node
    // One simulation step: emission, then (only while visible) ageing and moving. Writes no quads.
    void update(float dt) override;
    // A pool of 150 particles.
    bool init() override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setRotation(float degrees) override;

    virtual ParticleBatchNode* getBatchNode() const { return m_batchNode; }
    // Stores the batch node (not retained); with one, every record's atlas index becomes its pool index.
    virtual void setBatchNode(ParticleBatchNode* batchNode);
    virtual uint32_t getAtlasIndex() const { return m_atlasIndex; }
    virtual void setAtlasIndex(uint32_t index) { m_atlasIndex = index; }
    virtual uint32_t getParticleCount() const { return m_particleCount; }
    virtual float getDuration() const { return m_duration; }
    virtual void setDuration(float duration) { m_duration = duration; }
    virtual const Point& getSourcePosition() const { return m_sourcePosition; }
    virtual void setSourcePosition(const Point& position) { m_sourcePosition = position; }
    virtual const Point& getPosVar() const { return m_posVar; }
    virtual void setPosVar(const Point& posVar) { m_posVar = posVar; }
    virtual float getLife() const { return m_life; }
    virtual void setLife(float life) { m_life = life; }
    virtual float getLifeVar() const { return m_lifeVar; }
    virtual void setLifeVar(float lifeVar) { m_lifeVar = lifeVar; }
    virtual float getAngle() const { return m_angle; }
    virtual void setAngle(float angle) { m_angle = angle; }
    virtual float getAngleVar() const { return m_angleVar; }
    virtual void setAngleVar(float angleVar) { m_angleVar = angleVar; }
    virtual const Point& getGravity() const { return m_gravity; }
    virtual void setGravity(const Point& gravity) { m_gravity = gravity; }
    virtual float getSpeed() const { return m_speed; }
    virtual void setSpeed(float speed) { m_speed = speed * m_unitScale; }
    virtual float getSpeedVar() const { return m_speedVar; }
    virtual void setSpeedVar(float speedVar) { m_speedVar = speedVar * m_unitScale; }
    virtual float getTangentialAccel() const { return m_tangentialAccel; }
    virtual void setTangentialAccel(float accel) { m_tangentialAccel = accel; }
    virtual float getTangentialAccelVar() const { return m_tangentialAccelVar; }
    virtual void setTangentialAccelVar(float accelVar) { m_tangentialAccelVar = accelVar; }
    virtual float getRadialAccel() const { return m_radialAccel; }
    virtual void setRadialAccel(float accel) { m_radialAccel = accel; }
    virtual float getRadialAccelVar() const { return m_radialAccelVar; }
    virtual void setRadialAccelVar(float accelVar) { m_radialAccelVar = accelVar; }
    virtual bool getRotationIsDir() const { return m_rotationIsDir; }
    virtual void setRotationIsDir(bool rotationIsDir) { m_rotationIsDir = rotationIsDir; }
    virtual bool getAlternateDirection() const { return m_alternateDirection; }
    virtual void setAlternateDirection(bool alternate) { m_alternateDirection = alternate; }
    virtual float getStartRadius() const { return m_startRadius; }
    virtual void setStartRadius(float radius) { m_startRadius = radius; }
    virtual float getStartRadiusVar() const { return m_startRadiusVar; }
    virtual void setStartRadiusVar(float radiusVar) { m_startRadiusVar = radiusVar; }
    virtual float getEndRadius() const { return m_endRadius; }
    virtual void setEndRadius(float radius) { m_endRadius = radius; }
    virtual float getEndRadiusVar() const { return m_endRadiusVar; }
    virtual void setEndRadiusVar(float radiusVar) { m_endRadiusVar = radiusVar; }
    virtual float getRotatePerSecond() const { return m_rotatePerSecond; }
    virtual void setRotatePerSecond(float degrees) { m_rotatePerSecond = degrees; }
    virtual float getRotatePerSecondVar() const { return m_rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float degrees) { m_rotatePerSecondVar = degrees; }
    // Multiplies every quad's colour; the particle records are not touched.
    virtual void setTintColor(const Color4F& tint) { m_tintColor = tint; }
    // Red, green and blue become byte / 255; alpha stays.
    virtual void setTintColor3B(const Color3B& tint);
    virtual void setActive(bool active) { m_active = active; }
    virtual bool isActive() const { return m_active; }
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool additive);
    virtual float getStartSize() const { return m_startSize; }
    virtual void setStartSize(float size) { m_startSize = size * m_unitScale; }
    virtual float getStartSizeVar() const { return m_startSizeVar; }
    virtual void setStartSizeVar(float sizeVar) { m_startSizeVar = sizeVar * m_unitScale; }
    virtual float getEndSize() const { return m_endSize; }
    virtual void setEndSize(float size) { m_endSize = size * m_unitScale; }
    virtual float getEndSizeVar() const { return m_endSizeVar; }
    virtual void setEndSizeVar(float sizeVar) { m_endSizeVar = sizeVar * m_unitScale; }
    virtual const Color4F& getStartColor() const { return m_startColor; }
    virtual void setStartColor(const Color4F& color) { m_startColor = color; }
    virtual const Color4F& getStartColorVar() const { return m_startColorVar; }
    virtual void setStartColorVar(const Color4F& color) { m_startColorVar = color; }
    virtual const Color4F& getEndColor() const { return m_endColor; }
    virtual void setEndColor(const Color4F& color) { m_endColor = color; }
    virtual const Color4F& getEndColorVar() const { return m_endColorVar; }
    virtual void setEndColorVar(const Color4F& color) { m_endColorVar = color; }
    virtual const Color4F& getTintColor() const { return m_tintColor; }
    virtual float getStartSpin() const { return m_startSpin; }
    virtual void setStartSpin(float spin) { m_startSpin = spin; }
    virtual float getStartSpinVar() const { return m_startSpinVar; }
    virtual void setStartSpinVar(float spinVar) { m_startSpinVar = spinVar; }
    virtual float getEndSpin() const { return m_endSpin; }
    virtual void setEndSpin(float spin) { m_endSpin = spin; }
    virtual float getEndSpinVar() const { return m_endSpinVar; }
    virtual void setEndSpinVar(float spinVar) { m_endSpinVar = spinVar; }
    virtual float getEmissionRate() const { return m_emissionRate; }
    virtual void setEmissionRate(float rate) { m_emissionRate = rate; }
    virtual uint32_t getTotalParticles() const { return m_totalParticles; }
    // Stores the count only; the quad system also resizes its pool.
    virtual void setTotalParticles(uint32_t count) { m_totalParticles = count; }
    virtual bool getOpacityModifyRGB() const { return m_opacityModifyRGB; }
    virtual void setOpacityModifyRGB(bool modify) { m_opacityModifyRGB = modify; }
    virtual int32_t getPositionType() const { return m_positionType; }
    virtual void setPositionType(int32_t type) { m_positionType = type; }
    virtual bool isAutoRemoveOnFinish() const { return m_autoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool autoRemove) { m_autoRemoveOnFinish = autoRemove; }
    virtual int32_t getEmitterMode() const { return m_emitterMode; }
    virtual void setEmitterMode(int32_t mode) { m_emitterMode = mode; }
    // A pool of count zeroed records and the default settings; false when the pool cannot be
    // allocated.
    virtual bool initWithTotalParticles(uint32_t count);
    // Writes the particle's quad; nothing here.
    virtual void updateQuadWithParticle(ParticleRecord* particle, const Point& newPosition, float rotation,
                                        float size, float r, float g, float b, float a);
    // Hands the written quads to GL; nothing here.
    virtual void postStep();
    // update with 0.
    virtual void updateWithNoTime();
    // Copies every live particle's position, colour, size and rotation into its previous state.
    virtual void savePreviousState();
    // Builds every live particle's quad from its current state times currentWeight plus its previous
    // state times previousWeight.
    virtual void updateQuads(float currentWeight, float previousWeight);
    virtual void updateBlendFunc();

    // BlendProtocol, TextureProtocol
    // When either factor differs: stores both and runs updateBlendFunc.
    void setBlendFunc(const BlendFunc& blendFunc) override;
    BlendFunc getBlendFunc() const override { return m_blendFunc; }
    Texture2D* getTexture() const override { return m_texture; }
    // When different: stores it (not retained) and runs updateBlendFunc.
    void setTexture(Texture2D* texture) override;

    // Loads the settings of a particle property list with the unit scale and a pool of count
    // particles. False for an emitter type other than 0 or 1, or embedded image data that does not
    // decode, inflate (within kEmbeddedImageCap) or load as an image. The texture file name goes
    // through FileUtils::resolveDataName; without a batch node the texture is loaded from it or from
    // the embedded image.
    bool initWithDictionary(Dictionary* dictionary, float unitScale, uint32_t count);
    bool initWithDictionaryNoDir(Dictionary* dictionary, float unitScale, uint32_t count) {
        return initWithDictionary(dictionary, unitScale, count);
    }

    // Emits one particle now; false when the pool is full or the particle is rejected.
    bool addParticle();
    bool isFull() const { return m_particleCount == m_totalParticles; }
    // Emits again from the start; every live particle dies at the next update.
    void resetSystem();
    // Ends emission; live particles finish their lives.
    void stopSystem();

    float getUnitScale() const { return m_unitScale; }
    float getElapsed() const { return m_elapsed; }
    float getEmitCounter() const { return m_emitCounter; }
    // Set whenever the system tries to add a particle; never cleared by the engine.
    bool emitAttempted = false;

protected:
    ParticleSystem() = default;

    // Draws the variances of a new particle into the record; false when it is rejected (it would
    // live under 0.2 seconds, or stay under 2 units in size).
    bool initParticle(ParticleRecord* particle);

    float m_elapsed = 0.0f;
    // Gravity mode.
    Point m_gravity;
    float m_speed = 0.0f;
    float m_speedVar = 0.0f;
    float m_tangentialAccel = 0.0f;
    float m_tangentialAccelVar = 0.0f;
    float m_radialAccel = 0.0f;
    float m_radialAccelVar = 0.0f;
    bool m_rotationIsDir = false;
    bool m_alternateDirection = false;
    // Radius mode.
    float m_startRadius = 0.0f;
    float m_startRadiusVar = 0.0f;
    float m_endRadius = 0.0f;
    float m_endRadiusVar = 0.0f;
    float m_rotatePerSecond = 0.0f;
    float m_rotatePerSecondVar = 0.0f;

    ParticleRecord* m_particles = nullptr; // owned
    float m_emitCounter = 0.0f;
    uint32_t m_particleIdx = 0;
    ParticleBatchNode* m_batchNode = nullptr; // not retained
    uint32_t m_atlasIndex = 0;
    bool m_transformSystemDirty = false;
    uint32_t m_allocatedParticles = 0;
    bool m_active = true;
    uint32_t m_particleCount = 0;
    float m_duration = 0.0f;
    Point m_sourcePosition;
    Point m_posVar;
    float m_life = 0.0f;
    float m_lifeVar = 0.0f;
    float m_angle = 0.0f;
    float m_angleVar = 0.0f;
    float m_unitScale = 1.0f;
    float m_startSize = 0.0f;
    float m_startSizeVar = 0.0f;
    float m_endSize = 0.0f;
    float m_endSizeVar = 0.0f;
    Color4F m_startColor;
    Color4F m_startColorVar;
    Color4F m_endColor;
    Color4F m_endColorVar;
    Color4F m_tintColor{1.0f, 1.0f, 1.0f, 1.0f};
    float m_startSpin = 0.0f;
    float m_startSpinVar = 0.0f;
    float m_endSpin = 0.0f;
    float m_endSpinVar = 0.0f;
    float m_emissionRate = 0.0f;
    uint32_t m_totalParticles = 0;
    Texture2D* m_texture = nullptr; // not retained
    BlendFunc m_blendFunc{1, 771};
    bool m_opacityModifyRGB = false;
    int32_t m_positionType = Free;
    bool m_autoRemoveOnFinish = false;
    int32_t m_emitterMode = Gravity;
};

} // namespace engine
