/*
 * Fills a field with motes that drift in straight lines while their opacity pulses. initDust
 * stores the ranges once, initCustomParticle draws a mote from them at its birth, and moveParticle
 * then works only from what the birth stored in the particle. initDust therefore has to succeed
 * before the first update.
 */
#include "game/elements/effects/DustParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace q {

namespace {

constexpr float kDustPi = 3.14159265358979f;
constexpr float kDustRadiansPerDegree = kDustPi / 180.0f;

} // namespace

DustParticleSystem* DustParticleSystem::create() {
    auto* system = new DustParticleSystem();
    system->autorelease();
    return system;
}

bool DustParticleSystem::initDust(engine::ParticleBatchNode* batchNode, float s, const engine::Rect& rect,
                                  float amount, float speed, float size) {
    // The amount is brought into 0 to 100000 before the cast, because casting a negative, huge or
    // non-finite float to an unsigned integer is undefined. So 12.9 gives 12 particles, and -3 or
    // a NaN gives none.
    const float whole = std::isfinite(amount) ? std::clamp(std::trunc(amount), 0.0f, 100000.0f) : 0.0f;
    if (!initWithTotalParticlesInBatch(static_cast<uint32_t>(whole), batchNode, rect)) {
        return false;
    }
    m_duration = kDurationInfinity;
    m_emitterMode = Gravity;
    m_gravity = engine::Point(0.0f, 0.0f);
    m_radialAccel = 0.0f;
    m_radialAccelVar = 0.0f;
    m_speed = speed * s;
    m_speedVar = 0.5f * speed * s;
    m_angle = 0.0f;
    // An angle of 0 with a variance of 180 degrees lets a mote drift in any direction.
    m_angleVar = 180.0f;
    setPosition(engine::Point(0.0f, 0.0f));
    m_posVar = engine::Point(700.0f * s, 320.0f * s);
    m_positionType = Relative;
    m_life = 3.0f;
    m_lifeVar = 1.0f;
    m_startSize = size * 10.0f * s;
    m_startSizeVar = m_startSize / 10.0f * s;
    m_endSize = kStartSizeEqualToEndSize;
    // With a mean life of 3 s this is about 16.7 births a second, which keeps some 50 motes alive
    // at once, or fewer when the pool is smaller.
    m_emissionRate = 50.0f / m_life;
    m_startColor = engine::Color4F{1.0f, 1.0f, 1.0f, 0.0f};
    m_endColor = engine::Color4F{1.0f, 1.0f, 1.0f, 1.0f};
    m_opacityModifyRGB = true;
    setBlendFunc(engine::BlendFunc{0x0302, 1});
    return true;
}

void DustParticleSystem::initCustomParticle(engine::ParticleRecord& p) {
    // Lives fall between 2 and 4 s. The same value goes into two fields: timeToLive counts down,
    // while radius keeps the full life so that moveParticle can work out the age.
    const float life = std::max(0.0f, m_life + m_lifeVar * signedRandom());
    p.timeToLive = life;
    p.radius = life;
    const float rx = signedRandom();
    const float ry = signedRandom();
    p.position = m_sourcePosition + engine::Point(m_posVar.x * rx, m_posVar.y * ry);
    p.previousPosition = p.position;
    p.color = m_startColor;
    p.previousColor = m_startColor;
    p.deltaColor = engine::Color4F{0.0f, 0.0f, 0.0f, 0.0f};
    p.deltaRotation = unitRandom();
    p.size = std::max(0.0f, m_startSize + m_startSizeVar * signedRandom()) * getScaleX();
    p.previousSize = p.size;
    p.deltaSize = 0.0f;
    p.rotation = 0.0f;
    p.previousRotation = 0.0f;
    p.startPosition = emitterStart();
    const float a = (m_angle + m_angleVar * signedRandom()) * kDustRadiansPerDegree;
    const float speed = m_speed + m_speedVar * signedRandom();
    p.direction = engine::Point(std::cos(a) * speed, std::sin(a) * speed);
}

void DustParticleSystem::moveParticle(engine::ParticleRecord& p, float dt) {
    p.position = p.position + p.direction * dt;
    const float life = p.radius;
    const float age = life > 0.0f ? (life - p.timeToLive) / life : 0.0f;
    // The age runs from 0 to 1, so the sine passes through four half waves and its absolute value
    // peaks at 1/8, 3/8, 5/8 and 7/8 of the life. A mote of 4 s is brightest at 0.5, 1.5, 2.5 and
    // 3.5 s. Only the alpha is written; the colour stays as it was at birth.
    p.color.a = std::fabs(std::sin(age * 4.0f * kDustPi)) * p.deltaRotation;
}

} // namespace q
