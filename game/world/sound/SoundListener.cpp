/*
 * Converts the camera position to a listening point in metres and derives the velocity from the
 * previous point.
 */
#include "game/world/sound/SoundListener.h"

#include "services/gamedata/GameData.h"

platform::AudioVector SoundListener::soundListenerPosition(float cameraX, float cameraY) {
    return {cameraX / 64.0f + 7.5f, cameraY / 64.0f + 5.0f, 0.0f};
}

void SoundListener::updateSoundListener(float cameraX, float cameraY, float dt) {
    platform::AudioVector point = soundListenerPosition(cameraX, cameraY);
    // Taking the current point as the last one makes the first difference zero.
    if (!m_hasLast) {
        m_lastX = point.x;
        m_lastY = point.y;
        m_hasLast = true;
    }
    platform::AudioVector position{point.x, point.y, -8.0f};
    platform::AudioVector velocity;
    if (dt > 0.0f) {
        velocity = {(point.x - m_lastX) / dt, (point.y - m_lastY) / dt, 0.0f};
    }
    // Stored after the velocity is computed, and also when dt is zero or no event system exists,
    // so the next velocity covers one step.
    m_lastX = point.x;
    m_lastY = point.y;
    platform::AudioVector forward{0.0f, 0.0f, 1.0f};
    platform::AudioVector up{0.0f, 1.0f, 0.0f};
    if (platform::EventSystem* system = GameData::instance()->eventSystem) {
        system->set3DListenerAttributes(0, &position, &velocity, &forward, &up);
    }
}
