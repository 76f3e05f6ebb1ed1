/*
 * Runs a particle emitter: reads its settings from a dictionary, creates particles, ages and moves
 * them, and hands their blended state on for drawing. The live particles fill the first
 * m_particleCount slots of the pool; a birth takes the next slot and a death is filled from the
 * end. For blending, savePreviousState has to run before update, and updateQuads after it. In a
 * batch node each slot also carries a quad number, which must stay unique within the pool.
 */
#include "engine/scene/particles/ParticleSystem.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/core/files/Base64.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/files/ZipUtils.h"
#include "engine/scene/particles/ParticleBatchNode.h"
#include "engine/scene/particles/ParticleRandom.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

namespace engine {

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.29578f;
// Particles that would live shorter than this are not created.
constexpr float kShortestLife = 0.2f;
// Particles whose start and end sizes are both below this are not created.
constexpr float kSmallestSize = 2.0f;

float randomMinusOneToOne() {
    return ParticleRandom::minusOneToOne();
}

// A missing key reads as 0, so it cannot be told from a key that is present with the value 0.
float floatForKey(Dictionary* dictionary, const char* key) {
    String* text = dictionary->textForKey(key);
    return text ? text->toFloat() : 0.0f;
}

int intForKey(Dictionary* dictionary, const char* key) {
    String* text = dictionary->textForKey(key);
    return text ? text->toInt() : 0;
}

bool boolForKey(Dictionary* dictionary, const char* key) {
    String* text = dictionary->textForKey(key);
    return text && text->toBool();
}

std::string textForKey(Dictionary* dictionary, const char* key) {
    String* text = dictionary->textForKey(key);
    return text ? text->str() : std::string();
}

// Joins the prefix with Red, Green, Blue and Alpha: startColor reads startColorRed and so on.
Color4F colorForKeys(Dictionary* dictionary, const char* prefix) {
    const std::string p(prefix);
    return Color4F{
        floatForKey(dictionary, (p + "Red").c_str()), floatForKey(dictionary, (p + "Green").c_str()),
        floatForKey(dictionary, (p + "Blue").c_str()), floatForKey(dictionary, (p + "Alpha").c_str())};
}

float clamp01(float value) {
    return clampFloat(value, 0.0f, 1.0f);
}

} // namespace

ParticleSystem::~ParticleSystem() {
    std::free(m_particles);
}

bool ParticleSystem::init() {
    return initWithTotalParticles(150);
}

// Can be called again: the old pool is freed with its particles, and the blend function, position
// type and emitter mode go back to their defaults. Settings loaded from elsewhere must therefore
// be applied after it.
bool ParticleSystem::initWithTotalParticles(uint32_t count) {
    m_totalParticles = count;
    std::free(m_particles);
    m_particles = static_cast<ParticleRecord*>(std::calloc(count, sizeof(ParticleRecord)));
    // calloc may return null for a count of 0, which is an empty pool and no failure.
    if (!m_particles && count > 0) {
        m_allocatedParticles = 0;
        m_totalParticles = 0;
        return false;
    }
    m_allocatedParticles = count;
    m_particleCount = 0;
    // Slot i starts out with quad i of the system's block.
    if (m_batchNode)
        for (uint32_t i = 0; i < count; ++i)
            m_particles[i].atlasIndex = i;
    m_active = true;
    m_blendFunc = BlendFunc{1, 771};
    m_positionType = Free;
    m_emitterMode = Gravity;
    m_autoRemoveOnFinish = false;
    m_transformSystemDirty = false;
    scheduleUpdateWithPriority(1);
    return true;
}

// The unit scale multiplies sizes, the position variance, speeds, accelerations and radii, but not
// angles, times, colours or the source position. The count sets the pool size on its own, apart
// from the maxParticles key. False can come back after part of the settings has been applied.
bool ParticleSystem::initWithDictionary(Dictionary* dictionary, float unitScale, uint32_t count) {
    m_unitScale = unitScale;
    if (!initWithTotalParticles(count))
        return false;
    if (!dictionary)
        return false;
    const float s = unitScale;
    m_angle = floatForKey(dictionary, "angle");
    m_angleVar = floatForKey(dictionary, "angleVariance");
    m_duration = floatForKey(dictionary, "duration");
    // Written straight to the field; installing a texture through setTexture later adapts the pair
    // to the texture's alpha.
    m_blendFunc.src = static_cast<uint32_t>(intForKey(dictionary, "blendFuncSource"));
    m_blendFunc.dst = static_cast<uint32_t>(intForKey(dictionary, "blendFuncDestination"));
    m_startColor = colorForKeys(dictionary, "startColor");
    m_startColorVar = colorForKeys(dictionary, "startColorVariance");
    m_endColor = colorForKeys(dictionary, "finishColor");
    m_endColorVar = colorForKeys(dictionary, "finishColorVariance");
    m_startSize = floatForKey(dictionary, "startParticleSize") * s;
    m_startSizeVar = floatForKey(dictionary, "startParticleSizeVariance") * s;
    m_endSize = floatForKey(dictionary, "finishParticleSize") * s;
    m_endSizeVar = floatForKey(dictionary, "finishParticleSizeVariance") * s;
    setPosition(
        Point(floatForKey(dictionary, "sourcePositionx"), floatForKey(dictionary, "sourcePositiony")));
    m_posVar = Point(floatForKey(dictionary, "sourcePositionVariancex") * s,
                     floatForKey(dictionary, "sourcePositionVariancey") * s);
    m_startSpin = floatForKey(dictionary, "rotationStart");
    m_startSpinVar = floatForKey(dictionary, "rotationStartVariance");
    m_endSpin = floatForKey(dictionary, "rotationEnd");
    m_endSpinVar = floatForKey(dictionary, "rotationEndVariance");

    // The number is taken as the mode itself, and one that is neither Gravity nor Radius fails the
    // load.
    m_emitterMode = intForKey(dictionary, "emitterType");
    if (m_emitterMode == Gravity) {
        m_gravity = Point(floatForKey(dictionary, "gravityx") * s, floatForKey(dictionary, "gravityy") * s);
        m_speed = floatForKey(dictionary, "speed") * s;
        m_speedVar = floatForKey(dictionary, "speedVariance") * s;
        m_radialAccel = floatForKey(dictionary, "radialAcceleration") * s;
        m_radialAccelVar = floatForKey(dictionary, "radialAccelVariance") * s;
        m_tangentialAccel = floatForKey(dictionary, "tangentialAcceleration") * s;
        m_tangentialAccelVar = floatForKey(dictionary, "tangentialAccelVariance") * s;
        m_rotationIsDir = boolForKey(dictionary, "rotationIsDir");
    } else if (m_emitterMode == Radius) {
        // Particles start at the maximum radius and end at the minimum, so a spiral with both set
        // runs inwards.
        m_startRadius = floatForKey(dictionary, "maxRadius") * s;
        m_startRadiusVar = floatForKey(dictionary, "maxRadiusVariance") * s;
        m_endRadius = floatForKey(dictionary, "minRadius") * s;
        m_endRadiusVar = 0.0f;
        m_rotatePerSecond = floatForKey(dictionary, "rotatePerSecond");
        m_rotatePerSecondVar = floatForKey(dictionary, "rotatePerSecondVariance");
    } else {
        return false;
    }

    // Sets the emission rate together with maxParticles: 100 particles of 2 seconds give 50 births
    // a second, enough to keep a pool of 100 about full.
    m_life = floatForKey(dictionary, "particleLifespan");
    m_lifeVar = floatForKey(dictionary, "particleLifespanVariance");
    // Not finite for a life of 0; the emission step then makes nothing.
    m_emissionRate = static_cast<float>(intForKey(dictionary, "maxParticles")) / m_life;

    // A batched system draws with its batch node's texture.
    if (m_batchNode)
        return true;
    m_opacityModifyRGB = false;
    // The texture file is tried first; an image embedded in the dictionary is used when the file
    // is not named, not found or not loadable.
    const std::string path = textForKey(dictionary, "textureFileName");
    if (!path.empty()) {
        FileUtils* files = FileUtils::instance();
        const std::string resolved = files->resolveDataName(path);
        if (!resolved.empty()) {
            // A failed load here still has the embedded image to fall back on, so the notice is
            // switched off for this one call and then put back to what it was.
            const bool popup = files->isPopupNotify();
            files->setPopupNotify(false);
            Texture2D* texture = TextureCache::instance()->loadTexture(resolved);
            files->setPopupNotify(popup);
            if (texture) {
                setTexture(texture);
                return true;
            }
        }
    }
    const std::string imageData = textForKey(dictionary, "textureImageData");
    // With neither a file nor embedded data the load still succeeds, and the system is left with
    // no texture set here.
    if (imageData.empty())
        return true;
    // The embedded image is unpacked in stages: base64 text to bytes, inflated to an image file,
    // decoded to an image and turned into a cached texture. A failure at one of them fails the
    // load.
    unsigned char* decoded = nullptr;
    const unsigned long decodedLength =
        base64Decode(reinterpret_cast<const unsigned char*>(imageData.data()), imageData.size(), &decoded);
    const std::unique_ptr<unsigned char[]> owned(decoded);
    if (!decoded || decodedLength == 0)
        return false;
    const std::optional<Data> inflated = ZipUtils::inflateMemory(decoded, decodedLength, kEmbeddedImageCap);
    if (!inflated || inflated->empty())
        return false;
    auto* image = new Image();
    const bool decodedImage = image->initWithImageData(inflated->data(), static_cast<int>(inflated->size()),
                                                       ImageType::Unknown, 0, 0, 8);
    Texture2D* texture =
        decodedImage ? TextureCache::instance()->addImageTexture(image, path.c_str()) : nullptr;
    // Gives up the reference from new, whether or not a texture was made.
    image->release();
    if (!texture)
        return false;
    setTexture(texture);
    return true;
}

// Emission

bool ParticleSystem::addParticle() {
    // Set even when the pool is full or the particle is rejected: it records the attempt, not a
    // birth.
    emitAttempted = true;
    if (isFull())
        return false;
    // The first free slot is filled before it is counted, so a rejected particle leaves it free
    // whatever was written there.
    if (!initParticle(&m_particles[m_particleCount]))
        return false;
    ++m_particleCount;
    return true;
}

// Fills the slot with a new particle, or returns false and leaves it half written. The atlas index
// is not touched because it belongs to the slot. Each variance uses up one value of the shared
// random source, so adding, removing or reordering draws changes all later particles of a run with
// a fixed seed.
bool ParticleSystem::initParticle(ParticleRecord* particle) {
    particle->timeToLive = m_life + m_lifeVar * randomMinusOneToOne();
    // Negated so that a NaN is rejected too. A life of 0.3 with a variance of 0.2 can come out at
    // 0.1 and is then dropped; past this point dividing by the life is never a division by zero.
    if (!(particle->timeToLive >= kShortestLife))
        return false;

    particle->position.x = m_sourcePosition.x + m_posVar.x * randomMinusOneToOne();
    particle->position.y = m_sourcePosition.y + m_posVar.y * randomMinusOneToOne();

    Color4F start;
    start.r = clamp01(m_startColor.r + m_startColorVar.r * randomMinusOneToOne());
    start.g = clamp01(m_startColor.g + m_startColorVar.g * randomMinusOneToOne());
    start.b = clamp01(m_startColor.b + m_startColorVar.b * randomMinusOneToOne());
    start.a = clamp01(m_startColor.a + m_startColorVar.a * randomMinusOneToOne());
    Color4F end;
    end.r = clamp01(m_endColor.r + m_endColorVar.r * randomMinusOneToOne());
    end.g = clamp01(m_endColor.g + m_endColorVar.g * randomMinusOneToOne());
    end.b = clamp01(m_endColor.b + m_endColorVar.b * randomMinusOneToOne());
    end.a = clamp01(m_endColor.a + m_endColorVar.a * randomMinusOneToOne());
    const float life = particle->timeToLive;
    particle->color = start;
    // Change per second: red from 0.2 to 1.0 over a life of 2 is 0.4.
    particle->deltaColor = Color4F{(end.r - start.r) / life, (end.g - start.g) / life,
                                   (end.b - start.b) / life, (end.a - start.a) / life};

    const float startSize = std::max(0.0f, m_startSize + m_startSizeVar * randomMinusOneToOne());
    particle->size = startSize;
    // This special value keeps the start size for the whole life. It also skips the end size's
    // random draw and the test for particles that are too small.
    if (m_endSize == kStartSizeEqualToEndSize) {
        particle->deltaSize = 0.0f;
    } else {
        const float endSize = std::max(0.0f, m_endSize + m_endSizeVar * randomMinusOneToOne());
        particle->deltaSize = (endSize - startSize) / life;
        // A particle going from 1.5 to 1 is dropped, one going from 1.5 to 10 is kept.
        if (startSize < kSmallestSize && endSize < kSmallestSize)
            return false;
    }

    const float startSpin = m_startSpin + m_startSpinVar * randomMinusOneToOne();
    const float endSpin = m_endSpin + m_endSpinVar * randomMinusOneToOne();
    particle->rotation = startSpin;
    particle->deltaRotation = (endSpin - startSpin) / life;

    // Other position types leave the field as it was, and updateQuads does not read it for them.
    if (m_positionType == Free)
        particle->startPosition = convertToWorldSpace(zeroPoint);
    else if (m_positionType == Relative)
        particle->startPosition = m_position;

    // Measured against the emitter's own rotation.
    const float a = (m_angle - m_rotationX + m_angleVar * randomMinusOneToOne()) * kRadiansPerDegree;

    if (m_emitterMode == Radius) {
        particle->radius = m_startRadius + m_startRadiusVar * randomMinusOneToOne();
        // Drawn even when the special value below makes it unused, so that choice does not shift
        // the random sequence.
        const float endRadius = m_endRadius + m_endRadiusVar * randomMinusOneToOne();
        particle->deltaRadius =
            m_endRadius == kStartRadiusEqualToEndRadius ? 0.0f : (endRadius - particle->radius) / life;
        particle->angle = a;
        particle->degreesPerSecond =
            (m_rotatePerSecond + m_rotatePerSecondVar * randomMinusOneToOne()) * kRadiansPerDegree;
    } else {
        // Angle 0 points along positive x and 90 degrees along positive y.
        const Point v(std::cos(a), std::sin(a));
        float s = m_speed + m_speedVar * randomMinusOneToOne();
        // Goes by the number of live particles, not of births: with 0, 2 or 4 alive the new one
        // flies the opposite way.
        if (m_alternateDirection && m_particleCount % 2 == 0)
            s = -s;
        particle->direction = v * s;
        particle->radialAccel = m_radialAccel + m_radialAccelVar * randomMinusOneToOne();
        particle->tangentialAccel = m_tangentialAccel + m_tangentialAccelVar * randomMinusOneToOne();
        // Replaces the start spin, using the direction after any reversal: a direction of (0, 1)
        // is 90 degrees and gives a rotation of -90. It is set at birth only; later steps add the
        // spin rate and do not follow the path.
        if (m_rotationIsDir)
            particle->rotation =
                -std::atan2(particle->direction.y, particle->direction.x) * kDegreesPerRadian;
    }
    // A particle born after the last savePreviousState has no earlier state of its own: blending with
    // what a dead particle left in the slot would draw it partway towards that one.
    particle->previousPosition = particle->position;
    particle->previousColor = particle->color;
    particle->previousSize = particle->size;
    particle->previousRotation = particle->rotation;
    return true;
}

// The pool is not emptied here. With no life left, the particles are retired by the next visible
// update, which also blanks their quads in a batch node.
void ParticleSystem::resetSystem() {
    m_active = true;
    m_elapsed = 0.0f;
    for (uint32_t i = 0; i < m_particleCount; ++i)
        m_particles[i].timeToLive = 0.0f;
}

// Ends emission only; particles already alive live out their time. Clearing the counter means a
// later resetSystem starts without a backlog of births.
void ParticleSystem::stopSystem() {
    m_active = false;
    m_elapsed = m_duration;
    m_emitCounter = 0.0f;
}

// Simulation

void ParticleSystem::update(float dt) {
    // Emission and its clock run for a hidden system too. With a rate of 0 the clock stands still,
    // so the duration never runs out.
    if (m_active && m_emissionRate != 0.0f) {
        // A rate that is not finite and positive (a life of 0 or below makes it infinite or negative)
        // would make the loop below subtract nothing, or a negative step, for ever: nothing is emitted.
        const float rate = 1.0f / m_emissionRate;
        const bool canEmit = std::isfinite(m_emissionRate) && m_emissionRate > 0.0f && rate > 0.0f;
        // Time spent with a full pool is not saved up, so freed slots are not refilled in one
        // burst.
        if (canEmit && m_particleCount < m_totalParticles) {
            // At 50 births a second one birth costs 0.02: a step of 0.05 makes two attempts and
            // carries 0.01 into the next step.
            m_emitCounter += dt;
            // Rejected particles consume emission time too, so the attempts of one step are bounded;
            // past the bound the backlog is dropped.
            const uint64_t attemptLimit = 4ull * m_totalParticles + 16;
            uint64_t attempts = 0;
            while (m_emitCounter > rate) {
                // For a pool of 100 the bound is 4 * 100 + 16 = 416 attempts.
                if (++attempts > attemptLimit) {
                    m_emitCounter = 0.0f;
                    break;
                }
                emitAttempted = true;
                if (m_particleCount < m_totalParticles && initParticle(&m_particles[m_particleCount]))
                    ++m_particleCount;
                m_emitCounter -= rate;
                if (m_particleCount >= m_totalParticles)
                    break;
            }
        }
        m_elapsed += dt;
        // Checked after this step's births, so the step that passes the end of the duration still
        // emits.
        if (m_duration != kDurationInfinity && m_duration < m_elapsed)
            stopSystem();
    }

    // While hidden, particles neither age nor move, though births may go on until the pool is
    // full.
    if (!m_visible)
        return;

    uint32_t index = 0;
    while (index < m_particleCount) {
        ParticleRecord* p = &m_particles[index];
        p->timeToLive -= dt;
        // Exactly 0 counts as dead, which lets resetSystem retire particles even in a step of no
        // time; the negated test also catches NaN.
        if (!(p->timeToLive > 0.0f)) {
            // Read first, because the copy below overwrites the dead slot.
            const uint32_t deadAtlasIndex = p->atlasIndex;
            const uint32_t last = m_particleCount - 1;
            // The last live particle fills the hole. If slot 1 of 5 dies, slot 4 is copied there
            // and the count falls to 4.
            if (index != last)
                m_particles[index] = m_particles[last];
            if (m_batchNode) {
                // The moved particle keeps the quad it has been drawn in. The dead one's quad is
                // blanked and its number parked in the vacated slot for the next birth, so no two
                // slots share a quad.
                m_batchNode->disableParticle(m_atlasIndex + deadAtlasIndex);
                m_particles[last].atlasIndex = deadAtlasIndex;
            }
            --m_particleCount;
            // Reached only when a death empties the pool; a system that never had a particle is
            // not removed.
            if (m_particleCount == 0 && m_autoRemoveOnFinish) {
                unscheduleUpdate();
                // May release the last reference to this system: nothing of it is touched after.
                if (m_parent)
                    m_parent->removeChildWithCleanup(this, true);
                return;
            }
            // The index stays, since this slot may now hold the particle from the end, which has
            // not had its step yet.
            continue;
        }
        if (m_emitterMode == Radius) {
            p->radius += p->deltaRadius * dt;
            p->angle += p->degreesPerSecond * dt;
            // Recomputed from angle and radius, so the position drawn at birth is replaced in the
            // first step. Both parts are negated: angle 0 with radius 10 lies at (-10, 0).
            p->position = Point(-std::cos(p->angle) * p->radius, -std::sin(p->angle) * p->radius);
        } else {
            // Points away from the origin of the particle's own coordinates. At the origin there
            // is no direction to normalise, so it stays zero and only gravity acts.
            Point radial;
            if (p->position.x != 0.0f || p->position.y != 0.0f)
                radial = pointNormalize(p->position);
            // The radial direction turned by a quarter, (1, 0) to (0, 1). It has to be taken
            // before the radial vector is scaled by its acceleration.
            Point tangential(-radial.y, radial.x);
            tangential = tangential * p->tangentialAccel;
            radial = radial * p->radialAccel;
            // The velocity changes first and the new one moves the particle: from rest, a gravity
            // of -100 over 0.1 seconds gives a velocity of -10 and a move of -1.
            p->direction = p->direction + (radial + tangential + m_gravity) * dt;
            p->position = p->position + p->direction * dt;
        }
        // Not clamped: both end colours were clamped at birth, and a living particle has not yet
        // covered its whole life.
        p->color.r += p->deltaColor.r * dt;
        p->color.g += p->deltaColor.g * dt;
        p->color.b += p->deltaColor.b * dt;
        p->color.a += p->deltaColor.a * dt;
        p->size = std::max(0.0f, p->size + p->deltaSize * dt);
        p->rotation += p->deltaRotation * dt;
        ++index;
    }
    m_transformSystemDirty = false;
}

// Nothing moves or ages, but particles whose life is already 0 are still retired.
void ParticleSystem::updateWithNoTime() {
    update(0.0f);
}

// The saved values are part of the record, so a particle moved to another slot by update keeps its
// own history.
void ParticleSystem::savePreviousState() {
    for (uint32_t i = 0; i < m_particleCount; ++i) {
        ParticleRecord& p = m_particles[i];
        p.previousPosition = p.position;
        p.previousColor = p.color;
        p.previousSize = p.size;
        p.previousRotation = p.rotation;
    }
}

// Weights that add up to 1 place the result between the two states: a position going from 10 to 20
// with weights 0.75 and 0.25 is drawn at 17.5. Weights 1 and 0 give the current state. The
// particles themselves are not changed.
void ParticleSystem::updateQuads(float currentWeight, float previousWeight) {
    const float wc = currentWeight;
    const float wp = previousWeight;
    Point emitter;
    // Where the emitter is now, divided by the node's scale because the quads are scaled again
    // when the node is drawn. The scales must not be 0 for these two position types.
    if (m_positionType == Free) {
        const float factor = engineContentScaleFactor();
        emitter = convertToWorldSpace(zeroPoint);
        emitter.x *= factor / m_scaleX;
        emitter.y *= factor / m_scaleY;
    } else if (m_positionType == Relative) {
        emitter = Point(m_position.x / m_scaleX, m_position.y / m_scaleY);
    }
    // The counter is a member, so its value is there for updateQuadWithParticle to read.
    for (m_particleIdx = 0; m_particleIdx < m_particleCount; ++m_particleIdx) {
        ParticleRecord* p = &m_particles[m_particleIdx];
        Point position(p->position.x * wc + p->previousPosition.x * wp,
                       p->position.y * wc + p->previousPosition.y * wp);
        // Takes back the emitter's movement since the birth: born at 100 with the emitter now at
        // 130, the particle shifts by -30 and so stays where it was. Other position types travel
        // with the emitter.
        if (m_positionType == Free || m_positionType == Relative)
            position = position - (emitter - p->startPosition);
        const float rotation = p->rotation * wc + p->previousRotation * wp;
        const float size = p->size * wc + p->previousSize * wp;
        // The tint is applied on the way out and not stored in the particle, so a new tint shows
        // on living particles too.
        const float r = (p->color.r * wc + p->previousColor.r * wp) * m_tintColor.r;
        const float g = (p->color.g * wc + p->previousColor.g * wp) * m_tintColor.g;
        const float b = (p->color.b * wc + p->previousColor.b * wp) * m_tintColor.b;
        const float a = (p->color.a * wc + p->previousColor.a * wp) * m_tintColor.a;
        // The batch node does not apply this system's transform, so the position is added here.
        if (m_batchNode)
            position = position + m_position;
        updateQuadWithParticle(p, position, rotation, size, r, g, b, a);
    }
    // The batch node draws the atlas itself, so a batched system skips this step.
    if (!m_batchNode)
        postStep();
}

// Does nothing in this class; updateQuads passes it each live particle with position, size,
// rotation and colour already blended.
void ParticleSystem::updateQuadWithParticle(ParticleRecord*, const Point&, float, float, float, float, float,
                                            float) {}

void ParticleSystem::postStep() {}

// Node

void ParticleSystem::setScaleX(float scaleX) {
    // Stays set until a visible update completes its step; a hidden system keeps it.
    m_transformSystemDirty = true;
    Node::setScaleX(scaleX);
}

void ParticleSystem::setScaleY(float scaleY) {
    m_transformSystemDirty = true;
    Node::setScaleY(scaleY);
}

void ParticleSystem::setScale(float scale) {
    m_transformSystemDirty = true;
    Node::setScale(scale);
}

void ParticleSystem::setRotation(float degrees) {
    m_transformSystemDirty = true;
    Node::setRotation(degrees);
}

// Numbers the whole pool afresh, free slots included, because a birth takes over the number its
// slot holds. Clearing the pointer leaves the numbers as they are.
void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode) {
    m_batchNode = batchNode;
    if (batchNode)
        for (uint32_t i = 0; i < m_allocatedParticles; ++i)
            m_particles[i].atlasIndex = i;
}

// Maps 0 to 255 onto 0 to 1, so 51 becomes 0.2. The alpha of the tint is kept.
void ParticleSystem::setTintColor3B(const Color3B& tint) {
    m_tintColor.r = tint.r / 255.0f;
    m_tintColor.g = tint.g / 255.0f;
    m_tintColor.b = tint.b / 255.0f;
}

// Blending

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc) {
    // The pair that ends up stored may differ from the one asked for: (1, 771) becomes (770, 771)
    // if the texture lacks premultiplied alpha.
    if (m_blendFunc == blendFunc)
        return;
    m_blendFunc = blendFunc;
    updateBlendFunc();
}

void ParticleSystem::setTexture(Texture2D* texture) {
    if (m_texture == texture)
        return;
    // Only the pointer is kept, without a retain, so something else has to hold the texture while
    // the system uses it.
    m_texture = texture;
    updateBlendFunc();
}

// Without a texture there is nothing to decide, and setTexture calls this again when one arrives.
// The flag ends up set only for the pair (1, 771) with a premultiplied texture.
void ParticleSystem::updateBlendFunc() {
    if (!m_texture)
        return;
    m_opacityModifyRGB = false;
    if (m_blendFunc == BlendFunc{1, 771}) {
        if (m_texture->hasPremultipliedAlpha())
            m_opacityModifyRGB = true;
        else
            m_blendFunc = BlendFunc{770, 771};
    }
}

bool ParticleSystem::isBlendAdditive() const {
    return m_blendFunc == BlendFunc{770, 1};
}

void ParticleSystem::setBlendAdditive(bool additive) {
    if (additive) {
        m_blendFunc = BlendFunc{770, 1};
        return;
    }
    // A system without a texture is treated as premultiplied; if the texture set later is not,
    // updateBlendFunc turns the 1 into 770.
    m_blendFunc.src = !m_texture || m_texture->hasPremultipliedAlpha() ? 1 : 770;
    m_blendFunc.dst = 771;
}

} // namespace engine
