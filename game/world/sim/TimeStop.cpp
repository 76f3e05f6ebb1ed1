// The time stop: frozen objects, the sound of stopped time and the tint over the world.
#include "game/objects/components/ObjectComponents.h"
#include "game/world/core/TimeStopOverlay.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldServices.h"
#include "services/audio/Ambience.h"
#include "services/audio/SoundEvents.h"
#include "services/gamedata/GameData.h"
#include "services/user/DeviceProfile.h"

#include <algorithm>

using q::GameObject;

namespace {

constexpr int32_t kTimeStopSound = 81;
constexpr int32_t kTimeResumeSound = 82;
// The length of one fade. Stopping and resuming each run through two: after a switch at tick 100
// the stages change at 125 and 150.
constexpr int32_t kFadeTicks = 25;

// On a poor performance device nothing happens. Elsewhere, without an event system or when the
// preset lookup fails, the current reverb stays as it is.
void setReverb(const char* preset) {
    if (isPoorPerformanceDevice()) {
        return;
    }
    platform::EventSystem* system = GameData::instance()->eventSystem;
    platform::ReverbSettings settings;
    if (system && system->getReverbPreset(preset, &settings) == platform::AudioResult::Ok) {
        system->setReverbProperties(&settings);
    }
}

// The pitch is set on the handle that starting the sound fills in, so it is changed only after a
// start that returned 0 and gave a handle.
void playPitched(int32_t eventId, float x, float y, float semitones) {
    platform::EventHandle event;
    if (playSoundEventAtPoint(eventId, x, y, &event) == 0 && event) {
        GameData::instance()->eventSystem->setPitch(event, semitones, platform::PitchUnits::Semitones);
    }
}

} // namespace

void World::setTimeStopped(bool on) {
    // A repeated call would otherwise play the sound again and restart the tint's clock.
    if (m_timeStopped == on) {
        return;
    }
    m_timeStopped = on;
    // Both branches play their sound here: 7.5 past the screen wall, or past the remembered camera
    // x when there is no wall. A wall at 20 gives 27.5.
    const float soundX = (m_screenWall ? m_screenWall->position().x : m_cameraXMemo) + 7.5f;
    if (on) {
        for (GameObject* object : m_allObjects) {
            // The hook is optional, so it is tested before it is called. Objects it exempts never
            // enter the list, and the resume leaves them alone too.
            if (!object->isDynamic() ||
                (WorldServices::runsDuringTimeStop && WorldServices::runsDuringTimeStop(object))) {
                continue;
            }
            // The motion has to be saved before setDynamic(false), since Box2D clears the
            // velocities of a body made static.
            if (b2Body* body = object->body()) {
                m_frozenMotion[object] =
                    FrozenMotion{body->GetLinearVelocity(), body->GetAngularVelocity(), body->IsAwake()};
            } else if (object->bodyParked()) {
                // What its body would have had asleep in the dormant tree: no motion, not awake.
                m_frozenMotion[object] = FrozenMotion{};
            }
            object->setDynamic(false);
            // Listed even when no motion was saved, so that the resume makes it dynamic again.
            m_timeStoppedObjects.push_back(object);
        }
        stopAmbience(false);
        startTimestopAmbience();
        setReverb("Timestop");
        GameData::instance()->timeScapePaused = true;
        playPitched(kTimeStopSound, soundX, 5.0f, -2.0f);
        // A tint still fading out from the last stop is taken up again; only a new one joins the
        // world's lists.
        if (!m_timeStopOverlay && WorldServices::makeTimeStopOverlay) {
            // The factory may return null; the stop then goes on without a tint.
            if (TimeStopOverlay* overlay = WorldServices::makeTimeStopOverlay(*this)) {
                addObject(overlay, false, true);
                m_timeStopOverlay = overlay;
            }
        }
        // Also resets an overlay taken over in mid-fade, so the new fade starts from transparent
        // white.
        if (m_timeStopOverlay) {
            m_timeStopOverlay->setColor(Color3B{255, 255, 255});
            m_timeStopOverlay->setOpacity(0.0f);
            m_timeStopOverlay->setBlendMode(2);
        }
        m_timeStopTick = m_tick;
        // Not every obstacle owns components and not every owner has a sticky one, hence the two
        // checks.
        for (GameObject* object : m_activeObstacles) {
            if (auto* owner = dynamic_cast<q::ComponentOwner*>(object)) {
                if (q::ComponentSticky* sticky = owner->sticky()) {
                    sticky->releaseAvatars();
                }
            }
        }
        return;
    }
    for (GameObject* object : m_timeStoppedObjects) {
        // This must come before the velocities are set, because Box2D ignores velocities given to
        // a static body.
        object->setDynamic(true);
        b2Body* body = object->body();
        auto saved = m_frozenMotion.find(object);
        if (!body || saved == m_frozenMotion.end()) {
            continue;
        }
        // Box2D wakes the body when its velocity is set to something other than zero; a body that
        // slept when time stopped and has nothing to move with sleeps on (the change of type woke
        // it).
        const FrozenMotion& motion = saved->second;
        body->SetLinearVelocity(motion.linearVelocity);
        body->SetAngularVelocity(motion.angularVelocity);
        // A body saved awake with zero velocity stays awake; only one that was asleep and
        // motionless is put back to sleep.
        if (!motion.awake && motion.linearVelocity.LengthSquared() == 0.0f &&
            motion.angularVelocity == 0.0f) {
            body->SetAwake(false);
        }
    }
    m_timeStoppedObjects.clear();
    m_frozenMotion.clear();
    stopTimestopAmbience();
    playAmbience(m_levelInfo ? m_levelInfo->timeOfDay() : TimeOfDay::Dawn, false);
    setReverb("Forest");
    GameData::instance()->timeScapePaused = false;
    playPitched(kTimeResumeSound, soundX, 5.0f, 8.0f);
    // Restarts the clock, which stepTimeStopOverlay now reads as the time since the resume.
    m_timeStopTick = m_tick;
}

// Works out the tint from the ticks since the last switch. The colour changes happen only when
// that count is exactly kFadeTicks, so this has to run on every tick.
void World::stepTimeStopOverlay() {
    TimeStopOverlay* overlay = m_timeStopOverlay;
    if (!overlay) {
        return;
    }
    const int32_t s = m_tick - m_timeStopTick;
    const float fade = static_cast<float>(s) / kFadeTicks;
    // Progress of the second fade, used only past the first: 30 ticks give 5 / 25 = 0.2, and from
    // 50 on it stays at 1.
    const float u = static_cast<float>(std::min(s - kFadeTicks, kFadeTicks)) / kFadeTicks;
    const bool night = m_levelInfo && m_levelInfo->timeOfDay() == TimeOfDay::Night;
    if (m_timeStopped) {
        if (s <= kFadeTicks) {
            overlay->setOpacity(fade);
            if (s == kFadeTicks) {
                overlay->setBlend(1.0f);
                if (night) {
                    overlay->setColorA(1);
                    overlay->setColorB(7);
                    overlay->setBlendFunctions(TimeStopOverlay::kSourceAlpha,
                                               TimeStopOverlay::kDestinationColor);
                    overlay->setOpacity(1.0f);
                } else {
                    overlay->setColorA(4);
                    overlay->setColorB(7);
                    overlay->setBlendFunctions(TimeStopOverlay::kOneMinusConstantAlpha,
                                               TimeStopOverlay::kDestinationColor);
                    overlay->setOpacity(0.19f);
                }
            }
        } else {
            overlay->setBlend(1.0f - u);
            // At night the opacity sinks from 1 to 0.34, with 0.736 at 35 ticks; otherwise it
            // keeps the 0.19 set above.
            if (night) {
                overlay->setOpacity((1.0f - u) + 0.34f * u);
            }
        }
        return;
    }
    if (s <= kFadeTicks) {
        if (night) {
            // Runs the night fade backwards from 0.34 to 1; 10 ticks after the resume it is 0.604.
            overlay->setOpacity((1.0f - fade) * 0.34f + fade);
        }
        overlay->setBlend(fade);
        if (s == kFadeTicks) {
            overlay->setColor(Color3B{255, 255, 255});
            overlay->setOpacity(1.0f);
            overlay->setBlendMode(2);
        }
    } else if (s <= 2 * kFadeTicks) {
        // The white fades out over the second 25 ticks: 0.6 at 35, 0 at 50.
        overlay->setOpacity(1.0f - static_cast<float>(s - kFadeTicks) / kFadeTicks);
    } else {
        // The member is cleared so that no later step uses the removed overlay and the next stop
        // makes a new one.
        m_timeStopOverlay = nullptr;
        removeObject(overlay, true);
    }
}
