// The activation windows against a plain scan of every object: objects entering the activation
// window (or the strip behind the frontier) wake on the tick they reach it, and objects whose
// bodies leave the keep window go back to sleep on that tick, whatever way the camera moves.
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A static box obstacle of half size 0.4 m.
class Post : public tools::StandInBody {
public:
    Post() : StandInBody(q::ObjectType::Obstacle, b2_staticBody, 0.4f, 0.4f) {}
};

// What the trees and the broad phase add around a box: Box2D's polygon skin and its fat margin.
constexpr float reach = 0.4f + b2_polygonRadius + b2_aabbExtension;

struct Window {
    float x0, y0, x1, y1;
    // Closed on every side, as Box2D's overlap test.
    bool touches(float x, float y) const {
        return x + reach >= x0 && x - reach <= x1 && y + reach >= y0 && y - reach <= y1;
    }
};

// Which posts are active after each step, by a scan over all of them with the tick's rules.
class ScanOracle {
public:
    explicit ScanOracle(const std::vector<b2Vec2>& places)
        : m_places(places), m_active(places.size(), false) {}

    // The activation of a reset or a tick's first step at camera x.
    void activate(float camX) {
        const float far = camX + 31.499998f;
        for (size_t i = 0; i < m_places.size(); ++i) {
            if (!m_active[i] &&
                Window{camX - 7.5f, -10.0f, far, 20.0f}.touches(m_places[i].x, m_places[i].y)) {
                m_active[i] = true;
                m_frontier = std::max(m_frontier, m_places[i].x);
            }
        }
        if (m_frontier > far) {
            for (size_t i = 0; i < m_places.size(); ++i) {
                if (Window{far, -10.0f, m_frontier, 20.0f}.touches(m_places[i].x, m_places[i].y)) {
                    m_active[i] = true;
                }
            }
        }
    }

    void tick(float camX) {
        activate(camX);
        const Window keep{camX - 8.25f, -11.0f, std::max(camX + 34.649998f, m_frontier), 21.0f};
        for (size_t i = 0; i < m_places.size(); ++i) {
            if (m_active[i] && !keep.touches(m_places[i].x, m_places[i].y)) {
                m_active[i] = false;
            }
        }
    }

    bool active(size_t i) const { return m_active[i]; }

private:
    std::vector<b2Vec2> m_places;
    std::vector<bool> m_active;
    float m_frontier = -10000.0f;
};

TEST(ActivationWindowTest, TreesWakeAndSleepOnTheTicksOfAScan) {
    // Posts every 1.7 m over 140 m at heights in, at the edges of and outside the band.
    std::vector<b2Vec2> places;
    const float heights[] = {2.0f, -10.5f, 20.5f, 25.0f, -11.5f, 12.0f};
    for (int i = 0; i < 84; ++i) {
        places.push_back(b2Vec2(-10.0f + 1.7f * static_cast<float>(i), heights[i % 6]));
    }
    struct Case {
        const char* name;
        // The camera x of each tick.
        std::function<float(int)> cameraAt;
        int ticks;
    } cases[] = {
        {"walking forward", [](int t) { return 0.25f * static_cast<float>(t); }, 240},
        {"running forward", [](int t) { return 1.3f * static_cast<float>(t); }, 90},
        {"jumping ahead and back", [](int t) { return t < 10 ? 0.0f : (t < 30 ? 60.0f : 20.0f); }, 50},
        {"walking back from far ahead", [](int t) { return 90.0f - 0.8f * static_cast<float>(t); }, 140},
        {"rocking to and fro", [](int t) { return 10.0f * static_cast<float>((t / 7) % 3); }, 60},
    };
    for (const Case& c : cases) {
        NullWorldRenderer renderer;
        platform::FakeClock clock;
        World world(nullptr, &renderer, new LevelInfo());
        world.setStepClock(&clock);
        // The camera starts at the start checkpoint's spawn x less 5.5 m: at 0.
        tools::addCheckpoints(world, {5.5f, 2000.0f});
        std::vector<Post*> posts;
        for (const b2Vec2& p : places) {
            auto* post = new Post();
            post->setPlacementAll(q::Position{p.x, p.y, 0.0f}, 0.0f, 1.0f, 1.0f);
            world.addObject(post, true, false);
            posts.push_back(post);
        }
        world.reset(ResetNewAttempt);
        ScanOracle scan(places);
        scan.activate(world.m_screenWall->position().x);
        for (size_t i = 0; i < posts.size(); ++i) {
            ASSERT_EQ(posts[i]->isActive(), scan.active(i)) << c.name << ": post " << i << " after the reset";
        }
        for (int t = 0; t < c.ticks; ++t) {
            const float camX = c.cameraAt(t);
            b2Body* wall = world.m_screenWall->body();
            wall->SetTransform(b2Vec2(camX, 0.0f), 0.0f);
            wall->SetLinearVelocity(b2Vec2_zero);
            world.tick();
            scan.tick(camX);
            for (size_t i = 0; i < posts.size(); ++i) {
                ASSERT_EQ(posts[i]->isActive(), scan.active(i))
                    << c.name << ": post " << i << " at x " << places[i].x << ", y " << places[i].y
                    << ", tick " << t << ", camera x " << camX;
            }
        }
    }
}

} // namespace
