// Camera moves of the level logic and the loading scene, the screen shake and the editor camera's
// bounds.
#include "engine/scene/director/Director.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kStepLength = 1.0f / 60.0f;
// A move shorter than this (a tenth of a millimetre) is over before it starts.
constexpr float kShortestMove = 1e-4f;

} // namespace

void World::startCameraMove(float targetX) {
    if (!m_screenWall || !isFiniteFloat(targetX)) {
        return;
    }
    const float p = m_screenWall->position().x;
    const float u = (p - m_cameraXMemo) * 60.0f;
    const float d = targetX - p;
    CameraMove& move = m_cameraMove;
    move.startX = p;
    move.targetX = targetX;
    move.velocity = u;
    move.elapsed = 0.0f;
    move.running = true;
    move.duration = 0.0f;
    move.acceleration = 0.0f;
    move.cubic = 0.0f;
    if (std::fabs(d) < kShortestMove) {
        // Nothing to travel: the cubic below would divide by a zero duration.
        return;
    }
    const float duration = u > 0.0f ? 2.0f * std::fabs(d) / u : 2.0f * std::fabs(d);
    const float acceleration = (6.0f * d - 4.0f * duration * u) / (duration * duration);
    const float cubic = (3.0f * duration * u - 6.0f * d) / (duration * duration * duration);
    if (isFiniteFloat(duration) && isFiniteFloat(acceleration) && isFiniteFloat(cubic)) {
        move.duration = duration;
        move.acceleration = acceleration;
        move.cubic = cubic;
    }
}

void World::jumpCameraTo(float x) {
    if (!m_screenWall || !isFiniteFloat(x)) {
        return;
    }
    m_cameraMove.targetX = x;
    b2Body* wall = m_screenWall->body();
    wall->SetTransform(b2Vec2(x, wall->GetPosition().y), wall->GetAngle());
    m_cameraMove.running = true;
    m_cameraMove.elapsed = 0.1f;
    m_cameraMove.duration = 0.0f;
}

bool World::stepCameraMove() {
    CameraMove& move = m_cameraMove;
    if (!move.running || !m_screenWall) {
        return false;
    }
    b2Body* wall = m_screenWall->body();
    const float y = wall->GetPosition().y;
    if (move.elapsed >= move.duration) {
        wall->SetTransform(b2Vec2(move.targetX, y), wall->GetAngle());
        wall->SetLinearVelocity(b2Vec2_zero);
        move.running = false;
        return true;
    }
    float step = kStepLength;
    if (m_play.m_state == PlayState::Dying) {
        // After the last avatar died the move slows to a stop over a second.
        step *= std::max(1.0f - static_cast<float>(m_tick - m_deathTick) / 60.0f, 0.0f);
    }
    const float t0 = move.elapsed;
    const float t1 = std::min(t0 + step, move.duration);
    const float x0 = move.positionAt(t0);
    const float x1 = t1 >= move.duration ? move.targetX : move.positionAt(t1);
    // The wall starts the tick on the curve with the speed that lands it, after the physics step and
    // its damping, where the curve is at the end of the tick.
    wall->SetTransform(b2Vec2(x0, y), wall->GetAngle());
    const float speed = (x1 - x0) / kStepLength * (1.0f + kStepLength * wall->GetLinearDamping());
    wall->SetLinearVelocity(b2Vec2(speed, 0.0f));
    m_killLineSpeed = move.speedAt(t1);
    m_leadSpeed = 0.0f;
    move.elapsed = t1;
    return true;
}

void World::addShake(float amount) {
    if (m_shake == 0.0f) {
        m_shake = m_random.nextUnit() < 0.5f ? amount : -amount;
    } else {
        m_shake += m_shake > 0.0f ? amount : -amount;
    }
}

engine::Point World::clampEditorCameraPoint(const engine::Point& point) const {
    uint32_t width = 0;
    uint32_t height = 0;
    engine::Director::instance()->getFrameSize(width, height);
    return clampEditorCameraPoint(point, static_cast<float>(width));
}

engine::Point World::clampEditorCameraPoint(const engine::Point& point, float frameWidth) const {
    float x = point.x / q::pointsPerMetre;
    if (m_level) {
        const float halfView = frameWidth / 2.0f / q::pointsPerMetre;
        // Low bound last: a level whose extents are reversed keeps the camera at its left.
        x = std::max(std::min(x, m_level->endExtent - halfView), m_level->startExtent - halfView);
    }
    const float y = std::clamp(point.y / q::pointsPerMetre, -7.5f, 7.5f);
    return engine::Point(x * q::pointsPerMetre, y * q::pointsPerMetre);
}
