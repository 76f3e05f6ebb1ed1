#pragma once

#include "platform/AudioEvents.h"

// The one 3D listener of the event system, kept at the camera: 7.5 m right of and 5 m above the
// camera's point (in points, 64 to the metre), 8 m in front of the level plane, facing it, with
// its velocity from the move since the last update.
class SoundListener {
public:
    // The listening point in metres for a camera position in points.
    static platform::AudioVector soundListenerPosition(float cameraX, float cameraY);
    // Sets listener 0 of GameData's event system. The first call has no earlier position and
    // gives velocity zero, as does a step of no time.
    void updateSoundListener(float cameraX, float cameraY, float dt);
    // The next update starts afresh.
    void reset() { m_hasLast = false; }

private:
    bool m_hasLast = false;
    float m_lastX = 0.0f;
    float m_lastY = 0.0f;
};
