// The avatar's fixed tick: regeneration and mood, the contact rules, growth, damping, the wing
// beat and its sounds, the forward speed it flies at, the flight forces, the cruise and the flight
// into the exit pipe.
#include "game/player/Avatar.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "platform/Clock.h"
#include "services/audio/SoundEvents.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/user/DeviceProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace q {

namespace {

constexpr float kStepPi = 3.1415927f;
constexpr float kStepTwoPi = 6.2831855f;

// The separate flag tells a value not looked up yet from one that was read as 0.
struct CachedSetting {
    bool read = false;
    float value = 0.0f;
};

// The cache is handed out by reference, so that forgetSettings can replace it as a whole.
CachedSetting& squashForceCache() {
    static CachedSetting cache;
    return cache;
}

CachedSetting& killLineSpeedCache() {
    static CachedSetting cache;
    return cache;
}

// The player's linear damping of the gameplay settings (0 without one). Its text is looked up on
// every call, since the settings may be read anew; the number is worked out again only when the
// text differs from the last.
float playerLinearDamping() {
    const XmlNode* root = gameplayDocument.first_node();
    const char* text = xmlTextAttribute(root ? root->first_node("player") : nullptr, "linearDamping");
    if (!text) {
        return 0.0f;
    }
    struct Parsed {
        char text[32] = {};
        float value = 0.0f;
    };
    static thread_local Parsed last;
    const size_t length = std::strlen(text);
    // A text of 32 characters or more does not fit with its terminator; it is worked out on each
    // call and leaves the remembered one alone.
    if (length >= sizeof last.text) {
        return static_cast<float>(std::atof(text));
    }
    // The terminator is compared too, so a remembered "0.15" does not pass for "0.1".
    if (std::memcmp(last.text, text, length + 1) != 0) {
        std::memcpy(last.text, text, length + 1);
        last.value = static_cast<float>(std::atof(text));
    }
    return last.value;
}

// A missing document or element leaves the node null and asks for the default of 0. A number that
// is not finite also becomes 0, so it cannot spread into the speeds and forces worked out from it.
float gameplaySetting(const char* element, const char* name) {
    const XmlNode* root = gameplayDocument.first_node();
    const XmlNode* node = root ? root->first_node(element) : nullptr;
    const float value = xmlFloatAttribute(node, name, 0.0f);
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

// Prepares the event's info handle first, then fetches the event itself and starts it. Each
// failure on the way gives an empty handle, which callers test before they update or stop the
// sound. A null parameter means that parameter 0 is left alone.
platform::EventHandle startAvatarSound(const b2Body* body, int32_t eventId, const float* parameter,
                                       float volume) {
    GameData* data = GameData::instance();
    if (!body || !data->eventProject || !data->eventSystem) {
        return {};
    }
    platform::EventSystem& system = *data->eventSystem;
    platform::EventHandle info;
    if (data->eventProject->getEventByProjectID(eventId, platform::EventMode::InfoOnly, &info) !=
        platform::AudioResult::Ok) {
        return {};
    }
    if (parameter) {
        system.setParameterByIndex(info, 0, *parameter);
    }
    const platform::AudioVector position{body->GetPosition().x, body->GetPosition().y, 0.0f};
    const platform::AudioVector velocity{body->GetLinearVelocity().x, body->GetLinearVelocity().y, 0.0f};
    system.set3DAttributes(info, &position, &velocity);
    system.setVolume(info, volume);
    platform::EventHandle event;
    if (data->eventProject->getEventByProjectID(eventId, platform::EventMode::Default, &event) !=
        platform::AudioResult::Ok) {
        return {};
    }
    if (parameter) {
        system.setParameterByIndex(event, 0, *parameter);
    }
    if (system.start(event) != platform::AudioResult::Ok) {
        return {};
    }
    system.setPitch(event, 0.0f, platform::PitchUnits::Semitones);
    return event;
}

// The caller's handle is emptied even without an event system, so a second call with it stops
// nothing.
void stopAvatarSound(platform::EventHandle& event, bool immediate) {
    GameData* data = GameData::instance();
    if (event && data->eventSystem) {
        data->eventSystem->stop(event, immediate);
    }
    event = {};
}

namespace {

// The sound of an event at the avatar with parameter 0 and a volume; skipped without the event
// project.
void playAvatarSound(Avatar& avatar, int32_t eventId, float parameter, float volume) {
    startAvatarSound(avatar.body(), eventId, &parameter, volume);
}

// fmod keeps the sign of its input, hence the second round: -1 stays -1, becomes 5.28 with a full
// turn added and remains so, while 7 ends at about 0.72. The result lies from 0 up to, but not
// including, a full turn.
float stepWrapToTurn(float a) {
    a = std::fmod(a, kStepTwoPi);
    return std::fmod(a + kStepTwoPi, kStepTwoPi);
}

} // namespace

// Read from the settings at the first call and kept until forgetSettings. The reference lets a
// caller overwrite the kept value.
float& Avatar::squashForceSetting() {
    CachedSetting& cache = squashForceCache();
    if (!cache.read) {
        cache.read = true;
        cache.value = gameplaySetting("avatar", "squashForce");
    }
    return cache.value;
}

float& Avatar::killLineSpeedSetting() {
    CachedSetting& cache = killLineSpeedCache();
    if (!cache.read) {
        cache.read = true;
        cache.value = gameplaySetting("general", "killLineVelX");
    }
    return cache.value;
}

// The next use of either setting reads the document again. The linear damping needs no reset here,
// as it compares its text by itself.
void Avatar::forgetSettings() {
    squashForceCache() = CachedSetting();
    killLineSpeedCache() = CachedSetting();
}

// Multiplies factors for size, climb, scroll speed, slow-down and fly strength, then adds the
// speed-up bonus. At size 1, with fly strength 1, no climb, a scroll at the kill line speed and no
// recent speed change, the result is 0.25.
float Avatar::wingRate(int32_t tick, float scrollSpeed, float s) const {
    // previousVelocity is stored at the end of step, so this is the change of vertical speed since
    // then. Only a gain while flying quickens the beat.
    const float dy = m_body ? m_body->GetLinearVelocity().y - previousVelocity.y : 0.0f;
    const float climb = motion.flyStrength != 0.0f && dy >= 0.0f ? dy * 1.1f : 0.0f;
    // Small avatars beat faster and large ones slower: size 0.2 gives about 2.14, size 1 gives 1,
    // and from size 4 on it stays at 2/3.
    const float sizeFactor =
        s < 1.0f ? 1.0f / ((s + 0.5f) / 1.5f) : 2.0f / (std::min(1.0f, (s - 1.0f) / 3.0f) + 2.0f);
    // On the tick of a slow-down the factor is 0.1, and it is back at 1 after 99 ticks.
    const float slowFactor = std::min(1.0f, static_cast<float>(tick - slowDownTick) / 110.0f + 0.1f);
    // The bonus is 0.3 on the tick of a speed-up and is used up 90 ticks later.
    const float speedBonus = std::max(0.0f, (1.5f - static_cast<float>(tick - speedUpTick) / 60.0f) * 0.2f);
    float r = sizeFactor * 0.25f * (climb + 1.0f) *
                  ((scrollSpeed + 20.0f) / (killLineSpeedSetting() + 20.0f)) * slowFactor *
                  ((motion.flyStrength + 0.5f) / 1.5f) +
              speedBonus;
    const World* w = world();
    const int32_t level = w && w->m_level ? w->m_level->levelNumber : 0;
    if (level == 71 || level == 467 || level == 1530 || level == 1531) {
        float first = 0.0f;
        float last = 0.0f;
        // On these levels the beat is up to 30 percent faster at the first checkpoint and falls to
        // the plain rate at the last. Equal ends are left out, since the span is divided by.
        if (AvatarServices::checkpointSpan && AvatarServices::checkpointSpan(w, first, last) &&
            last != first && m_body) {
            r *= 1.0f + 0.3f * std::fabs((last - m_body->GetPosition().x) / (last - first));
        }
    }
    return r;
}

// Runs one tick in a fixed order: contact rules, size, damping, wings, forward speed, forces, exit
// flight, display. Several parts can end the tick early or take the body away, so m_body is tested
// again after them. What is stored at the end is read by the next tick.
void Avatar::step(float forwardLimit, float scrollSpeed) {
    if (!m_body || finished) {
        return;
    }
    World* w = world();
    const int32_t t = currentTick();
    const float s = size();
    // 2. What the display interpolates from.
    previousDisplayScale = displayScale;
    previousEyeOpen = eyeOpen;
    previousWingValue = wingValue;
    previousStretch = stretch;
    previousStretchOffset = stretchOffset;
    previousStretchAxis = stretchAxis;
    previousWingAngle = wingAngle;
    previousWingSway = wingSway;
    previousPulse = pulse;
    previousEyeScale = eyeScale;
    previousSkinLevel = skinLevel;
    previousJitter = jitter;

    // 3. Regeneration.
    life = std::min(s * 100.0f, life + s);

    // 4. The mood of the moment.
    const b2Vec2 p = m_body->GetPosition();
    // Without a source the camera edge counts as 0. The value also serves further down as the rear
    // end of the span in forwardTargetSpeed.
    const float cameraX =
        AvatarFlightControl::screenWallSource ? AvatarFlightControl::screenWallSource(world()) : 0.0f;
    int32_t mood = 0;
    // Being less than a metre ahead of the camera edge, or behind it, outranks the ball state.
    if (cameraX + 1.0f > p.x) {
        mood = 1;
    } else if (ballState > 0) {
        mood = 3;
    } else if (ballState < 0) {
        mood = 4;
    }
    // A running countdown (squashDeathTick of 0 or more) sets mood 3 over whatever was chosen
    // above, mood 1 included. Without one, a resting block gives mood 4 unless the camera edge
    // already gave mood 1.
    if (motion.restBlockA > 0 && mood != 1 && squashDeathTick < 0) {
        mood = 4;
    } else if (squashDeathTick >= 0) {
        mood = 3;
    }

    // 5 to 12. The contact rules.
    expireWeldBlacklist(t);
    stepEyes(t);
    runSquashCountdown(t);
    if (dead && squashDeathTick >= 0 && t >= squashDeathTick) {
        // Killed by the countdown: nothing more moves this tick.
        squashCandidates.clear();
        contactNormals.clear();
        contactForces.clear();
        return;
    }
    sumPushes();
    {
        // Adds the velocity turned a quarter clockwise and scaled, four times as strongly during
        // the exit flight: a velocity of (10, 0) adds (0, -150), or (0, -600) when exiting.
        const b2Vec2 v = m_body->GetLinearVelocity();
        const float k = exiting ? 60.0f : 15.0f;
        squishVector.x += v.y * k;
        squishVector.y += -v.x * k;
    }
    if (detectSquash()) {
        return;
    }
    contactNormals.clear();
    contactForces.clear();
    squashCandidates.clear();
    if (runSolidContact(t, mood)) {
        return;
    }
    checkWelds(t, mood);
    if (!m_body) {
        return;
    }

    // 13. Size.
    if (motion.updateSpeedFactor(world(), m_body)) {
        // The position is copied first because createBody replaces the body it is read from. The
        // depth comes from the placement, as the body has none.
        const b2Vec2 at = m_body->GetPosition();
        createBody(Position{at.x, at.y, m_placementPosition.z}, m_body->GetAngle());
        if (!m_body) {
            return;
        }
        // The eyes shrink less than a small avatar does and grow less than a large one: size 0.5
        // gives 1.5, size 3 about 0.83.
        const float n = size();
        eyeScale = n > 1.0f ? std::pow(0.91f, n - 1.0f) : (n < 1.0f ? 2.0f - n : 1.0f);
    }
    // 14. Mood 5 holds the eyes half closed.
    if (eyeMood == 5) {
        eyeOpenTarget = 0.2f;
    }

    // 15. Damping above 40 m/s.
    const b2Vec2 v = m_body->GetLinearVelocity();
    const float speed = v.Length();
    const float d = playerLinearDamping();
    // The setting is per tick, hence the factor 60. Above 40 m/s the damping climbs without a jump
    // towards 60: with a setting of 0, a speed of 80 gives 30.
    m_body->SetLinearDamping(speed > 40.0f ? (1.0f - 40.0f / speed) * (1.0f - d) * 60.0f + d * 60.0f
                                           : d * 60.0f);

    // 16 to 18. Wing beat.
    if (motion.flyStrength > 0.0f) {
        lastBoostTick = t;
    }
    const float rate = wingRate(t, scrollSpeed, size());
    // The wings beat on for ten ticks after the last tick with fly strength, though not in the
    // exit flight; alwaysFlap overrides both conditions.
    const bool flapping = (t <= lastBoostTick + 10 && !exiting) || alwaysFlap;

    // 21. The direction of flight.
    float velocityAngle = speed == 0.0f ? 0.0f : std::atan2(v.y, v.x);
    // A velocity that is not a number would otherwise pass its angle on to the wings and the
    // flight forces.
    if (!std::isfinite(velocityAngle)) {
        velocityAngle = 0.0f;
    }
    stepWings(t, flapping, rate, speed, velocityAngle);

    // 19. The roll tick.
    const float a = m_body->GetAngle();
    if (rollValue == 0.0f) {
        rollSynced = false;
    } else {
        if (std::fabs(wingValue) < 0.2f) {
            rollSynced = true;
        }
        const float now = stepWrapToTurn(a);
        const float before = stepWrapToTurn(previousBodyAngle);
        const float quarter = kStepPi / 2.0f;
        // The body has passed the quarter turn (about 1.571) in the direction of the roll: with a
        // positive roll, going from 1.5 to 1.6 counts.
        const bool crossed = (rollValue < 0.0f && now < quarter && before >= quarter) ||
                             (rollValue > 0.0f && now > quarter && before <= quarter);
        const float spin = std::fabs(m_body->GetAngularVelocity());
        // The spin limit keeps a slow sway around the quarter turn silent. The parameter grows
        // with the spin and is full at 50 radians per second.
        if (crossed && spin > 0.3f) {
            const float volume = size() < 1.0f ? std::min(1.0f, 1.0f - (1.0f - size()) * 0.5f) : 1.0f;
            playAvatarSound(*this, 65, std::clamp(spin / 50.0f, 0.0f, 1.0f), volume);
        }
    }
    // 20. The wing-beat sound at the start of every down-stroke.
    const bool downStroke = !wingsResting && std::fmod(flapPhase, kStepTwoPi) < kStepPi;
    if (downStroke) {
        // The flag lets the sound start once per down-stroke; the up-stroke or resting wings clear
        // it.
        if (!flapSoundPlayed) {
            const float n = size();
            // The parameter falls as the size grows: about 1 at size 0.2, 0.5 at size 1, where
            // both formulas meet, and 0 at size 7.
            const float parameter = n <= 1.0f ? 0.99999f * (1.0f - 0.5f * (n - 0.2f) / 0.8f)
                                              : 0.99999f * 0.5f * (1.0f - (n - 1.0f) / 6.0f);
            const float volume = n < 1.0f ? std::min(1.0f, 1.0f - (1.0f - n) * 0.5f) : 1.0f;
            // Weak devices have a lighter beat of their own.
            playAvatarSound(*this, isPoorPerformanceDevice() ? 70 : 69, parameter, volume);
            flapSoundPlayed = true;
        }
    } else {
        flapSoundPlayed = false;
    }

    // 23. The forward speed to fly at.
    const float target = forwardTargetSpeed(t, forwardLimit, scrollSpeed, cameraX);

    // 24. The flight forces.
    const float targetAngle = motion.applyFlightForces(world(), m_body, target, velocityAngle, rollValue,
                                                       forwardLimit, !welds.empty());
    // 25. The exit pipe.
    if (runExitFlight(targetAngle, t)) {
        // The flight has ended and the avatar is inactive, so the display and cruise steps are
        // left out.
        return;
    }
    // 26, 27. Squash and stretch, skin.
    stepSquishDisplay(mood);
    stepSkin();
    // 28. Cruise.
    const float h = motion.edgePush;
    // A push below -0.1 drops the extra acceleration at once. From 1 upwards it gains 0.001 per
    // tick while flying; in between it fades, by 0.0005 per tick at a push of 0.5, and stops at 0.
    if (h < -0.1f) {
        motion.extraAccelerationX = 0.0f;
    } else if (h >= 1.0f) {
        if (motion.flyStrength != 0.0f) {
            motion.extraAccelerationX += 0.001f;
        }
    } else {
        motion.extraAccelerationX = std::max(0.0f, motion.extraAccelerationX - (1.0f - h) * 0.001f);
    }
    // 29, 30.
    setEyeMood(mood, false);
    // Stored last, for the next tick: wingRate takes the change of velocity from the one, the roll
    // sound its crossing from the other.
    previousVelocity = m_body->GetLinearVelocity();
    previousBodyAngle = m_body->GetAngle();
    motion.restPosition = m_body->GetPosition();
    (void)w;
}

// With resting wings or inactive motion the avatar just keeps up with the scroll. Otherwise it
// aims a little faster, and faster still the further it is behind the limit.
float Avatar::forwardTargetSpeed(int32_t t, float forwardLimit, float scrollSpeed, float cameraX) const {
    if (wingsResting || !motion.active || !m_body) {
        return scrollSpeed;
    }
    const float span = forwardLimit - cameraX;
    // 1 at the camera edge and 0 at the limit: with the edge at 0, the limit at 20 and the avatar
    // at 5 it is 0.75, so a scroll speed of 5 gives a target of 8.25. An empty span counts as 0.
    const float ahead =
        span != 0.0f ? std::clamp((forwardLimit - m_body->GetPosition().x) / span, 0.0f, 1.0f) : 0.0f;
    float target = 2.5f + ahead + scrollSpeed;
    const int32_t sinceSpeed = t - speedUpTick;
    const int32_t sinceSlow = t - slowDownTick;
    // A speed change is worth 5 m/s at first and fades evenly over 90 ticks, leaving 2.5 after 45.
    // While both are running the speed-up wins, and a slow-down cannot push the target below 0.
    if (sinceSpeed >= 0 && sinceSpeed <= 90) {
        target += (1.0f - static_cast<float>(sinceSpeed) / 90.0f) * 5.0f;
    } else if (sinceSlow >= 0 && sinceSlow <= 90) {
        target = std::max(0.0f, target - (1.0f - static_cast<float>(sinceSlow) / 90.0f) * 5.0f);
    }
    return target;
}

// Takes over the avatar once it is near the pipe and moves it along a fixed curve to the mouth. It
// returns true only on the tick of arrival; during the flight step goes on with the display.
bool Avatar::runExitFlight(float targetAngle, int32_t tick) {
    ExitPipe pipe;
    if (!AvatarServices::exitPipe || !AvatarServices::exitPipe(world(), pipe)) {
        return false;
    }
    const b2Vec2 direction(std::cos(pipe.angle), std::sin(pipe.angle));
    const b2Vec2 mouth = pipe.position - 2.0f * direction;
    const b2Vec2 x = m_body->GetPosition();
    // A dead avatar cannot begin the flight, but one already under way is carried through. Only
    // the horizontal distance decides: the flight begins less than 7 m before the mouth, or beyond
    // it.
    if (!exiting && (dead || x.x <= mouth.x - 7.0f)) {
        return false;
    }
    if (!exiting) {
        // As sensors the fixtures no longer collide, so nothing can stop the avatar on the curve.
        for (b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) {
            f->SetSensor(true);
        }
        if (motion.targetSpeedFactor > 1.0f) {
            motion.targetSpeedFactor = motion.baseSpeedFactor = 1.0f;
        }
        exiting = true;
        const b2Vec2 v0 = m_body->GetLinearVelocity();
        exitStartVelocity = v0;
        exitStartPosition = x;
        // It arrives along the pipe at its present speed, but at no less than 30 m/s.
        exitEndVelocity = std::max(30.0f, v0.Length()) * direction;
        const b2Vec2 d = mouth - x;
        const float length = d.Length();
        // The time is the distance over the mean of both speeds: 7 m from 10 to 30 m/s takes 14 /
        // 40 = 0.35 seconds.
        const float sum = v0.Length() + exitEndVelocity.Length();
        // Starting at the mouth there is nowhere to fly: the flight ends at once.
        exitDuration = length > 0.0f && sum > 0.0f ? 2.0f * length / sum : 0.0f;
        const float T = exitDuration;
        if (T > 0.0f) {
            // Both vectors follow from four conditions: the path starts at the present place and
            // velocity and ends after T at the mouth with the end velocity. The velocity is v0 + a
            // t + j t², and so the place has a t² / 2 and j t³ / 3, as used below.
            exitJerkHalf = (1.0f / (T * T * T)) * (3.0f * T * (v0 + exitEndVelocity) - 6.0f * d);
            exitStartAcceleration =
                (1.0f / (T * T)) * (6.0f * d - 4.0f * T * v0 - 2.0f * T * exitEndVelocity);
        } else {
            exitJerkHalf = exitStartAcceleration = b2Vec2_zero;
        }
        exitTime = 0.0f;
        if (!exitEvent) {
            exitEvent = startAvatarSound(m_body, 54, nullptr, 1.0f);
        }
    }
    // Held at the duration, so the last tick lands on the mouth and not past it.
    const float tau = std::min(exitTime, exitDuration);
    const b2Vec2 position = exitStartPosition + tau * exitStartVelocity +
                            (tau * tau / 2.0f) * exitStartAcceleration +
                            (tau * tau * tau / 3.0f) * exitJerkHalf;
    // A fifth of the remaining turn is made per tick: from 0 towards 1 it goes 0.2, 0.36 and so
    // on.
    const float angle = 0.8f * m_body->GetAngle() + 0.2f * targetAngle;
    m_body->SetTransform(position, angle);
    if (m_body->GetType() != b2_staticBody) {
        // This is the derivative of the curve above. The place is set anew on the next tick, so
        // what the physics step moves in between does not add up.
        const b2Vec2 velocity = exitStartVelocity + tau * exitStartAcceleration + (tau * tau) * exitJerkHalf;
        m_body->SetLinearVelocity(velocity);
        if (velocity.x != 0.0f || velocity.y != 0.0f) {
            m_body->SetAwake(true);
        }
    }
    // The loop is stopped and the state settled before arrivedHome is told, which thus sees a
    // finished, hidden and inactive avatar. From then on step returns at once, because finished is
    // set.
    if (exitTime >= exitDuration) {
        stopAvatarSound(exitEvent, false);
        finished = true;
        finishTimeMs = static_cast<double>(World::nowMs());
        setVisible(false);
        m_body->SetLinearVelocity(b2Vec2_zero);
        m_body->SetAngularVelocity(0.0f);
        World* w = world();
        if (w && w->levelInfo() && w->levelInfo()->mode() == GameMode::Multiplayer) {
            w->recordAvatarFinish(tick);
        }
        playSoundEvent(55);
        setActive(false);
        if (AvatarServices::arrivedHome) {
            AvatarServices::arrivedHome(*this);
        }
        return true;
    }
    // The loop follows the flight: parameter 0 is the part flown.
    GameData* data = GameData::instance();
    if (exitEvent && data->eventSystem) {
        const platform::AudioVector place{position.x, position.y, 0.0f};
        const platform::AudioVector speed{m_body->GetLinearVelocity().x, m_body->GetLinearVelocity().y, 0.0f};
        const float part = exitDuration > 0.0f ? std::clamp(exitTime / exitDuration, 0.0f, 1.0f) : 1.0f;
        data->eventSystem->setParameterByIndex(exitEvent, 0, part);
        data->eventSystem->set3DAttributes(exitEvent, &place, &speed);
    }
    // Time advances by the fixed tick and not by a clock, so the flight takes the same number of
    // ticks at any frame rate.
    exitTime += 1.0f / 60.0f;
    return false;
}

} // namespace q
