// What touching does to the avatar: items, ground, sticky welds, deadly obstacles, the pressure
// that squashes it, and its deaths.
#include "game/player/Avatar.h"
#include "game/world/core/World.h"
#include "game/world/physics/ContactListener.h"
#include "services/audio/SoundEvents.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace q {

namespace {

// A missing hook counts as a yes, so statistics are kept unless the service refuses them for this
// world.
bool countsStatistics(const World* world) {
    return !AvatarServices::countsStatistics || AvatarServices::countsStatistics(world);
}

// One sensor among the body's fixtures is enough for a yes. handleContact uses this to ignore such
// portals before they can leave a force on the avatar.
bool hasSensorFixture(std::span<b2Fixture* const> fixtures) {
    return std::any_of(fixtures.begin(), fixtures.end(), [](const b2Fixture* f) { return f->IsSensor(); });
}

} // namespace

// Turns one contact record into state that other methods read later: normals and forces for
// sumPushes, candidates for detectSquash, solidContactTick for runSolidContact, squashDeathTick
// for runSquashCountdown and welds for checkWelds. The order of the early returns decides how much
// a touch leaves behind: ignored types and items leave nothing, another avatar leaves only forces
// and candidates.
void Avatar::handleContact(GameObject* other, void* data) {
    auto* record = static_cast<ContactRecord*>(data);
    if (!other || !record || !m_body) {
        return;
    }
    const int32_t type = other->typeId();
    if (type == ObjectType::Base || type == ObjectType::Checkpoint ||
        (type == ObjectType::Trigger && other->kind() != 1)) {
        return;
    }
    // Box2D normals point from body A to body B. The flips below, made when the avatar is A, turn
    // them all into the direction in which the avatar is pushed.
    const bool first = record->bodyA == m_body;
    const b2Body* otherBody = first ? record->bodyB : record->bodyA;
    if (type == ObjectType::Portal && hasSensorFixture(first ? record->fixturesB : record->fixturesA)) {
        return;
    }
    if (type == ObjectType::Item) {
        if (AvatarServices::collectItem) {
            AvatarServices::collectItem(other, *this);
        }
        return;
    }
    const int32_t tick = currentTick();
    const bool normalForm = form == 0;
    // Both lists grow together, because sumPushes pairs a normal with its force by index.
    for (ContactPoint* point : record->points) {
        const b2Vec2 n = first ? -point->worldManifold.normal : point->worldManifold.normal;
        contactNormals.push_back(n);
        contactForces.push_back(point->peakImpulsePerSecond());
    }
    if (type == ObjectType::Avatar) {
        if (normalForm) {
            // Avatars get kind 2, which detectSquash weighs less than other bodies. The return
            // that follows keeps them out of welding, damage and impact sounds.
            for (ContactPoint* point : record->points) {
                const b2Vec2 n = first ? -point->worldManifold.normal : point->worldManifold.normal;
                squashCandidates.push_back({n, point->peakImpulsePerSecond(), 2, otherBody});
            }
        }
        return;
    }
    // From here on the touch is with something other than an avatar or item, and it ends the
    // active motion together with its sideways acceleration.
    motion.active = false;
    motion.extraAccelerationX = 0.0f;
    if (World* w = world()) {
        w->recordTouch();
    }
    // Standing on static ground.
    if (otherBody && otherBody->GetType() == b2_staticBody &&
        ((first && record->hasDownwardNormal()) || (!first && record->hasUpwardNormal()))) {
        // boostTick keeps the tick at which the decay began, while boostSinceTick moves on with
        // each standing contact.
        if (!motion.boostDecay) {
            motion.boostDecay = true;
            motion.boostTick = tick;
        }
        motion.boostSinceTick = tick;
    }
    // A sticky avatar welds itself to what it touches.
    if (!weldBlacklist.contains(other) && motion.restBlockB > 0 && !isWeldedTo(other) && otherBody) {
        // The blacklist entry written at the end of this method stops the next touch of the same
        // object from making another weld. The cast is needed because otherBody is held as const.
        welds.push_back(std::make_unique<AvatarWeld>(*this, tick, m_body, const_cast<b2Body*>(otherBody)));
        eyeOpenTarget = 0.4f;
        blinkTick = tick;
        squintTicks = motion.restBlockB;
    }
    AvatarServices::ObstacleTraits traits;
    const bool obstacle = type == ObjectType::Obstacle;
    const bool known =
        obstacle && AvatarServices::obstacleTraits && AvatarServices::obstacleTraits(other, traits);
    // An obstacle whose traits can't be had counts as not sticky, so it can still press and
    // squash.
    const bool sticky = known && traits.sticky;
    // Pressed against something solid.
    if (normalForm && record->deepestPenetration >= std::min(boundingRadius(), 1.0f) &&
        (type == ObjectType::Edge || type == ObjectType::Portal ||
         (obstacle && !sticky && other->boundingRadius() > boundingRadius()))) {
        // The overlap must reach the avatar's radius or 1, whichever is smaller. runSolidContact
        // then counts for how many ticks in a row this stamp stays fresh.
        solidContactTick = tick;
    }
    // Deadly obstacles: a countdown, or damage at once.
    if (known && traits.deadly && normalForm && otherBody &&
        std::fabs(otherBody->GetAngularVelocity()) >= traits.minRotation) {
        const int32_t delay = traits.deadDelay;
        if (delay > 0) {
            // A running countdown can be shortened but not extended. At tick 100 with a delay of
            // 30, a death due at 160 moves to 130, while one due at 120 stays. The duration
            // changes along with it, so that the progress worked out in runSquashCountdown still
            // starts from zero.
            if (squashDeathTick >= 0 && squashDeathTick > tick + delay) {
                squashDeathTick = tick + delay;
                squashDuration = delay;
            } else if (squashDeathTick < 0 && !(world() && world()->m_timeStopped)) {
                // A new countdown doesn't start while the world's time is stopped; having no world
                // counts as time running.
                squashDuration = delay;
                squashDeathTick = tick + delay;
            }
        } else if (motion.restBlockB == 0) {
            // Damage without a delay reaches only an avatar whose restBlockB is 0, so a sticky one
            // is spared here.
            life -= traits.damage;
            motion.extraAccelerationX = 0.0f;
            if (life <= 0.0f && !dead) {
                kill(traits.definitionId == 3144 ? 1 : 0);
            }
        }
    }
    // Squash candidates and the squint of a hard hit.
    if ((obstacle || type == ObjectType::Edge) && !dead) {
        // Smaller things can't squash: for an avatar of radius 0.8 the other object needs a radius
        // of at least 1.
        const bool counts = !sticky && other->boundingRadius() >= 1.25f * boundingRadius();
        if (counts && normalForm) {
            // Kind 1 is a dynamic body and kind 0 any other, including none. detectSquash asks for
            // more when both sides are kind 0.
            const int32_t kind = otherBody && otherBody->GetType() == b2_dynamicBody ? 1 : 0;
            for (ContactPoint* point : record->points) {
                const b2Vec2 n = first ? -point->worldManifold.normal : point->worldManifold.normal;
                squashCandidates.push_back({n, point->peakImpulsePerSecond(), kind, otherBody});
            }
        }
        const float peak = record->peakImpulsePerSecond();
        if (peak > size() * 500.0f && !sticky) {
            eyeOpenTarget = 0.4f;
            blinkTick = tick;
            // The squint lasts 15 ticks just above the limit and 10 more for each further multiple
            // of it. At size 1 a peak of 1000 is twice the limit of 500 and gives 25 ticks.
            squintTicks = static_cast<int32_t>((peak / (size() * 500.0f) - 1.0f) * 10.0f + 15.0f);
        }
    }
    // The impact sounds.
    if (otherBody && otherBody->GetType() == b2_staticBody &&
        (obstacle || type == ObjectType::Edge || type == ObjectType::Portal || type == ObjectType::Trigger) &&
        record->totalImpulsePerSecond() > 10.0f) {
        if (World* w = world()) {
            for (ContactPoint* point : record->points) {
                const b2Vec2 at = point->worldManifold.points[0];
                w->registerImpact(this, other, at, point->peakImpulsePerSecond());
            }
        }
    }
    motion.activeSinceTick = tick;
    if (motion.restBlockB > 0) {
        // Each touch renews the entry, so during steady contact the object stays barred from a new
        // weld.
        weldBlacklist[other] = tick;
    }
}

// An entry outlives its last touch by ten ticks: one stamped at 100 is still there at 110 and goes
// at 111.
void Avatar::expireWeldBlacklist(int32_t tick) {
    std::erase_if(weldBlacklist, [tick](const auto& entry) { return entry.second + 10 < tick; });
}

// A negative squashDeathTick means that no countdown runs. Until the deadline this only drives the
// display, through pulse and jitter, which syncDisplayFromBody later blends.
void Avatar::runSquashCountdown(int32_t tick) {
    if (squashDeathTick < 0) {
        return;
    }
    if (tick >= squashDeathTick) {
        life -= 1000000.0f;
        motion.extraAccelerationX = 0.0f;
        // squashDeathTick stays set after the deadline, so later calls come here again; the test
        // of dead keeps kill from running twice.
        if (life <= 0.0f && !dead) {
            kill(0);
        }
        return;
    }
    // A duration of 0 is taken as 30 ticks, which also avoids a division by zero.
    const float D = static_cast<float>(squashDuration == 0 ? 30 : squashDuration);
    const int32_t R = squashDeathTick - tick;
    const float P = (D - static_cast<float>(R)) / D;
    // The cube keeps the growth small at first: halfway through, pulse is 1.225, and it nears 2.8
    // at the end.
    pulse = 1.8f * P * P * P + 1.0f;
    if (R % 2 != 0) {
        // A new target is drawn only when an odd number of ticks remains, and its reach grows with
        // progress. At size 1 and halfway, L is 0.0375.
        const float L = (1.0f - static_cast<float>(R) / D) * size() * 0.075f;
        jitterTarget.x = L - nextRandomUnit() * 2.0f * L;
        jitterTarget.y = L - nextRandomUnit() * 2.0f * L;
    }
    jitter = 0.75f * jitterTarget + 0.25f * jitter;
}

// Older pushes are halved at each call before the new ones are added, so a push fades over several
// ticks. Opposite directions are kept apart, since a squeeze from both sides would cancel out in a
// plain sum.
void Avatar::sumPushes() {
    pushPositiveX *= 0.5f;
    pushPositiveY *= 0.5f;
    pushNegativeX *= 0.5f;
    pushNegativeY *= 0.5f;
    const float mass = m_body ? m_body->GetMass() : 0.0f;
    for (size_t i = 0; i < contactNormals.size(); ++i) {
        const float g = mass > 0.0f ? contactForces[i] / mass : 0.0f;
        const b2Vec2 n = contactNormals[i];
        if (n.x >= 0.0f) {
            pushPositiveX += n.x * g;
        } else {
            pushNegativeX += -n.x * g;
        }
        if (n.y >= 0.0f) {
            pushPositiveY += n.y * g;
        } else {
            pushNegativeY += -n.y * g;
        }
    }
    balancePushes();
    const float positive = pushPositiveX * pushPositiveX + pushPositiveY * pushPositiveY;
    const float negative = pushNegativeX * pushNegativeX + pushNegativeY * pushNegativeY;
    // Without this cut-off the halving would leave tiny remnants for a long time.
    if (positive < 1.0f && negative < 1.0f) {
        squishVector = netPush = b2Vec2_zero;
        pushPositiveX = pushPositiveY = pushNegativeX = pushNegativeY = 0.0f;
        return;
    }
    // squishVector measures the whole squeeze and netPush what is left after opposite sides
    // cancel. With 6 to the right and 4 to the left, they get 10 and 2 on the x axis.
    squishVector = b2Vec2((pushNegativeX + pushPositiveX) * signOf(pushPositiveX - pushNegativeX),
                          (pushNegativeY + pushPositiveY) * signOf(pushPositiveY - pushNegativeY));
    netPush = b2Vec2(pushPositiveX - pushNegativeX, pushPositiveY - pushNegativeY);
}

// The smaller of two opposite pushes is the squeeze on that axis. The stronger squeeze is worked
// off against the pushes of the other axis, and a tie goes to y. The references let the lambda
// change the fields directly.
void Avatar::balancePushes() {
    float& px = pushPositiveX;
    float& py = pushPositiveY;
    float& nx = pushNegativeX;
    float& ny = pushNegativeY;
    const float mx = std::min(px, nx);
    const float my = std::min(py, ny);
    // The stronger squeeze takes from the other axis's pushes what it can, half from each side.
    auto balance = [](float m, float& crossA, float& crossB, float& alongA, float& alongB) {
        // With m 10 and cross pushes of 3 and 20, g is 5, so 3 and 5 are taken, and the missing 2
        // come from the larger side, leaving 0 and 13. Each along push then loses 5, so both axes
        // give up the same total.
        const float g = m / 2.0f;
        const float m1 = std::min(crossA, g);
        const float m2 = std::min(crossB, g);
        crossA -= m1;
        crossB -= m2;
        const float rest = m - (m1 + m2);
        float taken = 0.0f;
        if (m1 >= m2) {
            taken = std::min(crossA, rest);
            crossA -= taken;
        } else {
            taken = std::min(crossB, rest);
            crossB -= taken;
        }
        // What was taken can't exceed m, so h is at most half of m, and the along pushes, both at
        // least m, stay positive or zero.
        const float h = (m1 + m2 + taken) / 2.0f;
        alongA -= h;
        alongB -= h;
    };
    if (mx > my) {
        balance(mx, py, ny, px, nx);
    } else {
        balance(my, px, nx, py, ny);
    }
}

// Takes each candidate in turn as the pressing direction and adds up the forces with it in A and
// against it in B. Slot 0 holds kind 0, slot 1 the dynamic bodies and avatars. Both sides must
// pass the threshold for a squash.
bool Avatar::detectSquash() {
    const size_t count = squashCandidates.size();
    if (count < 2 && !(count >= 1 && !welds.empty())) {
        return false;
    }
    const float s = size();
    // Another avatar's force counts for 0.2 at size 1, and for at most 0.5, reached at size 0.4
    // and below.
    const float avatarWeight = std::min(0.2f / s, 0.5f);
    // Both formulas give 1 at size 1. Below that the threshold falls more slowly than the square:
    // size 0.5 gives 0.5625 instead of 0.25.
    const float threshold = squashForceSetting() * (s >= 1.0f ? s * s : (s + 1.0f) * (s + 1.0f) / 4.0f);
    for (size_t i = 0; i < count; ++i) {
        const SquashCandidate& c = squashCandidates[i];
        float A[2] = {0.0f, 0.0f};
        float B[2] = {0.0f, 0.0f};
        const float wi = c.kind == 2 ? avatarWeight : 1.0f;
        A[c.kind != 0 ? 1 : 0] = c.force * wi;
        for (size_t j = 0; j < count; ++j) {
            if (j == i) {
                continue;
            }
            const SquashCandidate& o = squashCandidates[j];
            const float dot = b2Dot(o.normal, c.normal);
            const float wj = o.kind == 2 ? avatarWeight : 1.0f;
            const float amount = std::fabs(o.force * dot * wj);
            if (dot > 0.0f) {
                A[o.kind != 0 ? 1 : 0] += amount;
            } else if (dot < 0.0f && o.body != c.body) {
                // One body can't supply both sides of a squeeze, so its own opposing contacts are
                // left out.
                B[o.kind != 0 ? 1 : 0] += amount;
            }
        }
        const bool a0 = A[0] > threshold;
        const bool a1 = A[1] > threshold;
        const bool b0 = B[0] > threshold;
        const bool b1 = B[1] > threshold;
        float force = -1.0f;
        if (a1 && b1) {
            force = B[1] + A[1];
        } else if (a0 && b1) {
            force = B[1] + A[0];
        } else if (a1 && b0) {
            force = A[1] + B[0];
        } else if (motion.targetSpeedFactor > s && a0 && b0) {
            // Two sides without a dynamic body or avatar squash only while targetSpeedFactor is
            // greater than the size.
            force = B[0] + A[0];
        }
        if (force >= 0.0f) {
            squash(force);
            // The contacts of this death are dropped, so that no later pass counts them again.
            squashCandidates.clear();
            contactNormals.clear();
            contactForces.clear();
            return true;
        }
    }
    return false;
}

// A stamp from the previous tick still counts as unbroken contact. The seventh call in a row
// squashes, with force 0 and therefore the lowest sound parameter.
bool Avatar::runSolidContact(int32_t tick, int32_t& mood) {
    if (solidContactTick >= tick - 1) {
        ++solidContactRun;
        mood = 3;
    } else {
        solidContactRun = 0;
    }
    if (solidContactRun > 6) {
        squash(0.0f);
        return true;
    }
    return false;
}

void Avatar::checkWelds(int32_t tick, int32_t& mood) {
    bool broke = false;
    World* w = world();
    const float s = size();
    for (size_t i = 0; i < welds.size();) {
        AvatarWeld& weld = *welds[i];
        if (!weldAlive(weld)) {
            // A weld that is no longer alive is dropped without touching its joint, and it doesn't
            // count as broken below. The index stays, because the next weld moves into this place.
            welds.erase(welds.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // A weld has a short grace before its force is tested: one with weldTick 100 is first
        // checked at tick 103.
        if (weld.weldTick + 2 >= tick) {
            ++i;
            continue;
        }
        const float force = weld.joint->GetReactionForce(60.0f).Length();
        const int32_t sticky = motion.restBlockB;
        // The limit sinks evenly with the weld's age. At size 1 with restBlockB 100, it is 600
        // after 40 ticks and 0 after 100. Once restBlockB is 0, any force exceeds the limit, and
        // the division is skipped.
        const float limit = sticky == 0 ? -std::numeric_limits<float>::infinity()
                                        : static_cast<float>(weld.creationTick + sticky - tick) *
                                              (s * 1000.0f * s) / static_cast<float>(sticky);
        if (force > limit) {
            // The other body has to be read from the joint before the joint is destroyed. The
            // blacklist entry keeps the next touch from welding the avatar straight back.
            if (const GameObject* other = objectOfBody(weld.joint->GetBodyB())) {
                weldBlacklist[other] = tick;
            }
            if (w && w->m_physicsWorld) {
                w->m_physicsWorld->DestroyJoint(weld.joint);
            }
            welds.erase(welds.begin() + static_cast<std::ptrdiff_t>(i));
            broke = true;
            continue;
        }
        ++i;
    }
    // Only when the last weld has broken is the body built anew, at the same place and angle.
    // m_body is tested again afterwards, before the sound is played.
    if (broke && welds.empty() && m_body) {
        const b2Vec2 at = m_body->GetPosition();
        createBody(Position{at.x, at.y, m_placementPosition.z}, m_body->GetAngle());
        eyeOpenTarget = 1.0f;
        if (m_body) {
            playSoundEventAt(85, at.x, at.y, 1.0f, 0.0f);
        }
    }
    if (!welds.empty() && squashDeathTick < 0) {
        mood = 4;
    }
}

void Avatar::spawnSquashEffect() {
    if (!AvatarServices::spawnEffect || !m_body) {
        return;
    }
    const b2Vec2 p = m_body->GetPosition();
    // The effect is turned a quarter turn from the direction of the smoothed squeeze. Without a
    // squeeze atan2 gives 0, which leaves the body's angle plus the quarter turn.
    const float angle = m_body->GetAngle() + 1.5707964f + std::atan2(smoothedSquish.y, smoothedSquish.x);
    AvatarServices::spawnEffect(world(), "avatar_squash", true, p.x, p.y, angle, size(), m_layer, true, true);
}

void Avatar::squash(float force) {
    dead = true;
    spawnSquashEffect();
    // The sound's parameter grows with the force that squashed it.
    const float parameter = std::clamp(force / 3000.0f, 0.0f, 1.0f);
    startAvatarSound(m_body, 74, &parameter, 1.0f);
    if (AvatarServices::statistics && countsStatistics(world())) {
        AvatarServices::statistics->countCloneSquashed(world());
    }
}

// Cause 2 and cause 1 have their own effect, sound and counter; any other value takes the last
// branch, with the squash effect and its sound at full parameter. Callers test dead first, since
// this method doesn't.
void Avatar::kill(int32_t cause) {
    dead = true;
    const b2Vec2 p = m_body ? m_body->GetPosition() : b2Vec2(position().x, position().y);
    // stats is null both when this world isn't counted and when there is no statistics service, so
    // one test per branch is enough.
    CloneStatistics* stats = countsStatistics(world()) ? AvatarServices::statistics : nullptr;
    if (cause == 2) {
        playSoundEventAt(77, p.x, p.y, 1.0f, 0.0f);
        if (AvatarServices::spawnEffect) {
            AvatarServices::spawnEffect(world(), "lazer_hit", false, p.x, p.y, 0.0f, size(), m_layer, false,
                                        false);
        }
        if (stats) {
            stats->countCloneLasered(world());
        }
    } else if (cause == 1) {
        if (AvatarServices::spawnEffect) {
            AvatarServices::spawnEffect(world(), "avatar_explosion", true, p.x, p.y, 0.0f, size() * 0.25f,
                                        m_layer, false, true);
        }
        const float parameter = 0.5f;
        startAvatarSound(m_body, 90, &parameter, 1.0f);
        if (stats) {
            stats->countCloneSawed(world());
        }
    } else {
        spawnSquashEffect();
        const float parameter = 1.0f;
        startAvatarSound(m_body, 74, &parameter, 1.0f);
        if (stats) {
            stats->countCloneKilled(world());
        }
    }
}

} // namespace q
