// The world's impacts and its sound listener.
#include "game/world/core/World.h"
#include "game/world/core/WorldServices.h"

void World::registerImpact(q::GameObject* objectA, q::GameObject* objectB, const b2Vec2& point,
                           float impulse) {
    auto* a = q::objectAs<ImpactObject>(objectA);
    auto* b = q::objectAs<ImpactObject>(objectB);
    if (!a || !b || !isFiniteFloat(point.x) || !isFiniteFloat(point.y)) {
        return;
    }
    m_impacts.registerImpact(a, b, point.x, point.y, impulse, m_tick);
}

void World::playImpactSounds() {
    m_impacts.playImpactSounds(m_tick);
}

void World::updateSoundListener(float dt) {
    float x = m_cameraPointX;
    float y = m_cameraPointY;
    // While the editor edits (neither test play nor its publishing play), its own camera is where
    // the player looks.
    if (m_editor && !WorldServices::editorPlays() && WorldServices::editorCameraPoint) {
        const engine::Point point = WorldServices::editorCameraPoint();
        x = point.x;
        y = point.y;
    }
    m_soundListener.updateSoundListener(x, y, dt);
}
