/*
 * Builds a stream of particles that start in a band to one side of the system's origin and are
 * pulled into it. initEndPipe stores the ranges, initCustomParticle turns them into a particle's
 * place, speed, pull and rates of change, and moveParticle applies these every tick. Several
 * inherited settings carry another meaning here, so a change to one must be checked against its
 * use in initCustomParticle.
 */
#include "game/elements/effects/EndPipeParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace q {

namespace {

constexpr float kPipeRadiansPerDegree = 3.14159265358979f / 180.0f;

// Gives the unit vector from one point to the other: from (3, 4) to the origin it is (-0.6, -0.8).
// Points that coincide give a zero vector instead of a division by zero, so a particle exactly on
// the pull point is not pulled.
engine::Point towards(const engine::Point& from, const engine::Point& to) {
    const engine::Point d = to - from;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    return length > 0.0f ? d * (1.0f / length) : engine::Point();
}

float channel(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

EndPipeParticleSystem* EndPipeParticleSystem::create() {
    auto* system = new EndPipeParticleSystem();
    system->autorelease();
    return system;
}

bool EndPipeParticleSystem::initEndPipe(engine::ParticleBatchNode* batchNode, const engine::Rect& rect,
                                        float s) {
    if (!initWithTotalParticlesInBatch(80, batchNode, rect)) {
        return false;
    }
    m_duration = kDurationInfinity;
    m_emitterMode = Gravity;
    m_gravity = engine::Point(0.0f, 0.0f);
    m_radialAccel = 0.0f;
    m_radialAccelVar = 50.0f * s;
    m_speed = 2000.0f * s;
    m_speedVar = 100.0f * s;
    m_angle = 0.0f;
    m_angleVar = 180.0f;
    setPosition(engine::Point(0.0f, 0.0f));
    m_sourcePosition = engine::Point(-300.0f * s, 0.0f);
    m_posVar = engine::Point(50.0f * s, 200.0f * s);
    m_positionType = Relative;
    m_life = 0.49f;
    m_lifeVar = 200.0f * s;
    m_startSize = 50.0f * s;
    m_startSizeVar = 10.0f * s;
    m_endSize = 20.0f * s;
    m_endSizeVar = 2.0f * s;
    m_startSpinVar = 1000.0f;
    // About 204 births a second with a life of 0.49 s would keep 100 particles alive, more than
    // the pool of 80. The pool fills in about 0.39 s, and births then wait until particles die.
    m_emissionRate = 100.0f / m_life;
    m_startColor = engine::Color4F{1.0f, 1.0f, 1.0f, 0.0f};
    m_startColorVar = engine::Color4F{0.0f, 0.0f, 0.0f, 0.0f};
    m_endColor = engine::Color4F{1.0f, 1.0f, 1.0f, 0.8f};
    m_endColorVar = engine::Color4F{0.0f, 0.0f, 0.0f, 0.2f};
    m_opacityModifyRGB = true;
    setBlendFunc(engine::BlendFunc{0x0302, 1});
    return true;
}

void EndPipeParticleSystem::initCustomParticle(engine::ParticleRecord& p) {
    // The life has no random part, because m_lifeVar holds a speed in this system.
    const float life = std::max(0.0f, m_life);
    p.timeToLive = life;
    // The two draws of a point are taken one at a time, y first: the order in which a call's arguments
    // are worked out is each compiler's own, and the stream's particles must not depend on it.
    const float bandY = m_posVar.y * signedRandom();
    const float bandX = m_posVar.x * signedRandom();
    const engine::Point band = m_sourcePosition + engine::Point(bandX, bandY);
    // The band is turned by hand to follow the node. Node rotation is clockwise in degrees and the
    // formula below counter-clockwise in radians, hence the minus: at a rotation of 90 the point
    // (-300, 0) becomes (0, 300).
    const float turn = -getRotation() * kPipeRadiansPerDegree;
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    p.position = engine::Point(band.x * c - band.y * s, band.x * s + band.y * c);
    p.previousPosition = p.position;
    // Values in braces are worked out from left to right, so the order of these draws is fixed. A
    // draw is taken even where the variance is 0; leaving it out would shift the random values
    // that follow.
    const engine::Color4F start{channel(m_startColor.r + m_startColorVar.r * signedRandom()),
                                channel(m_startColor.g + m_startColorVar.g * signedRandom()),
                                channel(m_startColor.b + m_startColorVar.b * signedRandom()),
                                channel(m_startColor.a + m_startColorVar.a * signedRandom())};
    const engine::Color4F end{channel(m_endColor.r + m_endColorVar.r * signedRandom()),
                              channel(m_endColor.g + m_endColorVar.g * signedRandom()),
                              channel(m_endColor.b + m_endColorVar.b * signedRandom()),
                              channel(m_endColor.a + m_endColorVar.a * signedRandom())};
    p.color = start;
    p.previousColor = start;
    // Scales a whole-life change to a change per second. With s at 1, a size going from 50 to 20
    // in 0.49 s shrinks by about 61 a second.
    const float perSecond = life > 0.0f ? 1.0f / life : 0.0f;
    p.deltaColor = engine::Color4F{(end.r - start.r) * perSecond, (end.g - start.g) * perSecond,
                                   (end.b - start.b) * perSecond, (end.a - start.a) * perSecond};
    p.deltaRotation = unitRandom() * m_startSpinVar;
    // Each slot starts its rotation afresh rather than keeping that of the particle it held before.
    p.rotation = 0.0f;
    p.previousRotation = 0.0f;
    p.size = std::max(0.0f, m_startSize + m_startSizeVar * signedRandom()) * getScaleX();
    p.previousSize = p.size;
    const float endSize = std::max(0.0f, m_endSize + m_endSizeVar * signedRandom()) * getScaleX();
    p.deltaSize = (endSize - p.size) * perSecond;
    p.startPosition = emitterStart();
    const float driftY = m_radialAccelVar * signedRandom();
    const float driftX = m_radialAccelVar * signedRandom();
    // m_gravity is used as a place, the pull point at the origin, and not as a force. With s at 1
    // the particle starts towards it at 200 points a second, plus up to 50 either way on each
    // axis.
    p.direction = towards(p.position, m_gravity) * m_lifeVar + engine::Point(driftX, driftY);
    p.radialAccel = m_speed + m_speedVar * signedRandom();
}

void EndPipeParticleSystem::moveParticle(engine::ParticleRecord& p, float dt) {
    // The pull is aimed afresh from the present position each tick, so a particle that overshoots
    // the origin is drawn back. With s at 1, 200 points a second at the start and a pull of 2000
    // cover about 338 points in 0.49 s, enough to cross the 300 to the pull point.
    p.direction = p.direction + towards(p.position, m_gravity) * (p.radialAccel * dt);
    p.position = p.position + p.direction * dt;
    p.size = std::max(0.0f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
    p.color.a += p.deltaColor.a * dt;
}

} // namespace q
