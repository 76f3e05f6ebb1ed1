#pragma once

// A headless world for the portals and lasers: the portal shapes (passage, exit zone and rim), the
// family's classes and hooks installed, a Box2D world, and simple objects of any type with a box or
// circle body to aim at and send through.
#include "engine/core/base/PoolManager.h"
#include "game/elements/lasers/LaserHooks.h"
#include "game/elements/lasers/LasersRegistration.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/ElementLists.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "game/world/physics/ShapeCache.h"
#include "services/gamedata/GameData.h"
#include "tests/support/GameDataFolder.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace laserstest {

// A body list of the portal shapes (64 points per metre, facing local +y): the rim first, two solid
// posts (category 0x2000) 16 by 48 points either side; the passage (a sensor, 0x4000), 80 by 32
// points between them from 8 points behind the centre; the exit zone (a sensor, 0x8000), 160 by 160
// points around the front.
inline std::string portalBodies() {
    auto box = [](float cx, float cy, float w, float h, int category, bool sensor) {
        auto p = [](float x, float y) {
            return "<string>{" + std::to_string(x) + "," + std::to_string(y) + "}</string>";
        };
        const float x0 = cx - w / 2, x1 = cx + w / 2, y0 = cy - h / 2, y1 = cy + h / 2;
        return "<dict><key>density</key><real>1</real><key>friction</key><real>0.5</real>"
               "<key>restitution</key><real>0</real>"
               "<key>filter_categoryBits</key><integer>" +
               std::to_string(category) +
               "</integer><key>filter_maskBits</key><integer>65535</integer>"
               "<key>isSensor</key><integer>" +
               std::string(sensor ? "1" : "0") +
               "</integer><key>fixture_type</key><string>POLYGON</string><key>polygons</key><array><array>" +
               p(x0, y0) + p(x1, y0) + p(x1, y1) + p(x0, y1) + "</array></array></dict>";
    };
    auto body = [&](const char* name) {
        return std::string("<key>") + name + "</key><dict><key>anchorpoint</key><string>{0.5,0.5}</string>" +
               "<key>fixtures</key><array>" + box(-48, 0, 16, 48, 0x2000, false) +
               box(48, 0, 16, 48, 0x2000, false) + box(0, 8, 80, 32, 0x4000, true) +
               box(0, 40, 160, 160, 0x8000, true) + "</array></dict>";
    };
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
                       "version=\"1.0\"><dict><key>bodies</key><dict>") +
           body("portal-bg") + body("portal-cube-bg") +
           "</dict><key>metadata</key><dict><key>ptm_ratio</key><real>64</real></dict></dict></plist>\n";
}

// An object of any type with a body of its own (a box of half-size hx by hy, or a circle when hy
// is 0), its bounding radius the body's.
class Block : public q::GameObject {
public:
    Block(World& world, int32_t type, b2BodyType bodyType, b2Vec2 at, float hx, float hy, float angle = 0.0f)
        : m_type(type) {
        b2BodyDef def;
        def.type = bodyType;
        def.position = at;
        def.angle = angle;
        def.gravityScale = 0.0f;
        def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<q::GameObject*>(this));
        m_body = world.m_physicsWorld->CreateBody(&def);
        b2PolygonShape box;
        b2CircleShape circle;
        b2FixtureDef fixture;
        if (hy > 0.0f) {
            box.SetAsBox(hx, hy);
            fixture.shape = &box;
        } else {
            circle.m_radius = hx;
            fixture.shape = &circle;
        }
        fixture.density = 1.0f;
        fixture.filter.categoryBits = 0x0004;
        m_body->CreateFixture(&fixture);
        m_frozen = false;
        m_boundingRadius = hy > 0.0f ? std::sqrt(hx * hx + hy * hy) : hx;
        m_placementPosition = q::Position{at.x, at.y, 0.0f};
    }
    int32_t typeId() const override { return m_type; }

    float life = 100.0f;
    float cruise = 1.0f;
    int32_t killCause = -1;
    int32_t laserHits = 0;
    bool cubeForm = false;
    bool reflective = false;
    bool destroyable = false;

private:
    int32_t m_type;
};

class LasersTestWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data.load());
        data.write("bodies.plist", portalBodies());
        ShapeCache::instance().clear();
        ASSERT_TRUE(ShapeCache::instance().loadBodies(data.tree.path("bodies.plist"), ""));
        q::registerLaserClasses();
        // The avatar's, the item's and the obstacles' parts as the test blocks play them.
        q::LaserHooks::damageAvatar = [](q::GameObject* avatar) {
            auto* block = static_cast<Block*>(avatar);
            block->life -= 30.0f;
            block->cruise = 0.0f;
            if (block->life <= 0.0f && block->killCause < 0) {
                block->killCause = 2;
            }
            return block->life;
        };
        q::LaserHooks::hitItem = [](q::GameObject* item) { ++static_cast<Block*>(item)->laserHits; };
        q::LaserHooks::obstacleReflective = [](const q::GameObject* o) {
            return static_cast<const Block*>(o)->reflective;
        };
        q::LaserHooks::obstacleDestroyable = [](const q::GameObject* o) {
            return static_cast<const Block*>(o)->destroyable;
        };
        q::LaserHooks::setAvatarForm = [](q::GameObject* avatar, bool cube) {
            static_cast<Block*>(avatar)->cubeForm = cube;
        };
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->createPhysicsWorld();
    }

    void TearDown() override {
        world.reset();
        q::clearObjectCreators();
        ElementLists::clear();
        q::ObjectGroup::setPortalPartnerFinder(nullptr);
        q::LaserHooks::clear();
        WorldServices::clear();
        ShapeCache::instance().clear();
        engine::PoolManager::purge();
    }

    // A block added to the world's lists (not the level list).
    Block* block(int32_t type, b2BodyType bodyType, b2Vec2 at, float hx, float hy, float angle = 0.0f) {
        auto* object = new Block(*world, type, bodyType, at, hx, hy, angle);
        world->addObject(object, false, false);
        return object;
    }

    GameDataFolder data;
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
};

} // namespace laserstest
