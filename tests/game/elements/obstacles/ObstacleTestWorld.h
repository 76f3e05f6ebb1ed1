/*
 * Builds everything an obstacle needs before each test and takes it down after. SetUp parses the
 * definitions and indexes them by id, writes the body list to a temporary file for the shape
 * cache, then makes the world and points the service hooks at the fixture. A test then creates
 * obstacles with make or run, places avatars, hands in contacts and moves the clock through now,
 * and reads the outcome from sounds and launched. Obstacles and avatars are owned by the fixture,
 * not by the test, and TearDown destroys them before the world they were made in.
 */
#pragma once
// A headless world for the obstacle tests: a small "obstacles.xml" and body list of their own, the
// game clock in the test's hand, sounds recorded instead of played, launched obstacles kept by the
// fixture, and contact records made up on the spot.
#include "game/elements/obstacles/Obstacle.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ContactListener.h"
#include "game/world/physics/ShapeCache.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "tests/game/elements/ElementFixtures.h"
#include "tools/common/StandInAvatar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace obstacletest {

// At 32 points to the metre: a 1 m block, a ball of radius 0.25 m and a lopsided cannon (a ball
// with a lug to the right) whose mirrored twin the cache makes.
inline const char* const kBodies = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>bodies</key>
  <dict>
    <key>block</key>
    <dict>
      <key>anchorpoint</key><string>{0.5,0.5}</string>
      <key>fixtures</key>
      <array>
        <dict>
          <key>density</key><real>1</real><key>friction</key><real>0.5</real><key>restitution</key><real>0</real>
          <key>filter_categoryBits</key><integer>4</integer><key>filter_maskBits</key><integer>65535</integer>
          <key>fixture_type</key><string>POLYGON</string>
          <key>polygons</key>
          <array><array><string>{-16,-16}</string><string>{16,-16}</string><string>{16,16}</string><string>{-16,16}</string></array></array>
        </dict>
      </array>
    </dict>
    <key>ball</key>
    <dict>
      <key>anchorpoint</key><string>{0.5,0.5}</string>
      <key>fixtures</key>
      <array>
        <dict>
          <key>density</key><real>1</real><key>friction</key><real>0.5</real><key>restitution</key><real>0</real>
          <key>filter_categoryBits</key><integer>4</integer><key>filter_maskBits</key><integer>65535</integer>
          <key>fixture_type</key><string>CIRCLE</string>
          <key>circle</key><dict><key>radius</key><real>8</real><key>position</key><string>{0,0}</string></dict>
        </dict>
      </array>
    </dict>
    <key>cannon</key>
    <dict>
      <key>anchorpoint</key><string>{0.3,0.5}</string>
      <key>fixtures</key>
      <array>
        <dict>
          <key>density</key><real>1</real><key>friction</key><real>0.5</real><key>restitution</key><real>0</real>
          <key>filter_categoryBits</key><integer>4</integer><key>filter_maskBits</key><integer>65535</integer>
          <key>fixture_type</key><string>CIRCLE</string>
          <key>circle</key><dict><key>radius</key><real>8</real><key>position</key><string>{0,0}</string></dict>
        </dict>
        <dict>
          <key>density</key><real>1</real><key>friction</key><real>0.5</real><key>restitution</key><real>0</real>
          <key>filter_categoryBits</key><integer>4</integer><key>filter_maskBits</key><integer>65535</integer>
          <key>fixture_type</key><string>POLYGON</string>
          <key>polygons</key>
          <array><array><string>{8,-4}</string><string>{20,-4}</string><string>{20,4}</string><string>{8,4}</string></array></array>
        </dict>
      </array>
    </dict>
  </dict>
  <key>metadata</key>
  <dict><key>format</key><integer>1</integer><key>ptm_ratio</key><real>32</real></dict>
</dict>
</plist>
)";

// Emitter distances are design points at 128 to the metre: 128 puts the launch point 1 m up.
inline const char* const kDefinitions = R"(<obstacles folder="obstacles"><rest>
  <obstacle id="1" gfx="block.png"/>
  <obstacle id="2" gfx="block.png" dynamic="1" destroyable="1" health="100"/>
  <obstacle id="3" gfx="ball.png" dynamic="1" explosionForce="50" explosionRadius="4" explosionSensitivity="5"/>
  <obstacle id="4" gfx="ball.png" dynamic="1" explosionForce="50" explosionRadius="4" explosionTimerTime="1"/>
  <obstacle id="5" gfx="block.png" sticky="1" stickyForce="4"/>
  <obstacle id="6" gfx="ball.png" dynamic="1" deadly="1" minRotation="2" damage="40"/>
  <obstacle id="7" gfx="ball.png" dynamic="1" deadly="1" damage="40" deadDelay="10"/>
  <obstacle id="8" gfx="ball.png" sticky="1" deadly="1"/>
  <obstacle id="9" gfx="block.png" dynamic="1" destroyable="1" sticky="1" health="100"/>
  <obstacle id="10" gfx="ball.png" emitter="1" emittedObjectId="11" emissionRate="5" emitterForce="10" emitterObjectSpawnDistance="128" emitterRayCastDistance="256" emissionBurstAmmo="2" emissionBurstReloadTime="1"/>
  <obstacle id="11" gfx="ball.png" dynamic="1" explosionForce="20" explosionSensitivity="1"/>
  <obstacle id="12" gfx="cannon.png" collision="cannon" dynamic="1" emitter="1" emittedObjectId="11" emissionRate="1" emitterForce="2" emitterObjectSpawnDistance="128" emitterRayCastDistance="256" emissionDistance="5">
    <angularMotor minMaxTorque="100" maxMaxTorque="100" minSpeed="3" maxSpeed="3" autoAim="1"/>
  </obstacle>
  <obstacle id="13" gfx="ball.png" emitter="1" emittedObjectId="11" emitterForce="10" emitterObjectSpawnDistance="128" emitterRayCastDistance="128"/>
  <obstacle id="136" gfx="ball.png" dynamic="1" deadly="1"/>
  <obstacle id="3144" gfx="ball.png" dynamic="1" deadly="1"/>
  <obstacle id="539" gfx="ball.png" emitter="1" emitterObjectSpawnDistance="128" emitterRayCastDistance="256"/>
</rest></obstacles>)";

// One recorded request for a sound. Equality is memberwise, so the semitones are compared as exact
// floats; a pitch that comes out of a calculation may need a tolerance instead.
struct Sound {
    int32_t index;
    float semitones;
    bool operator==(const Sound&) const = default;
};

// Holds one world with its definitions, shapes and hooks for a single test. The definitions, the
// shape cache and the hooks are global state, so SetUp empties the registries before filling them
// and TearDown empties them again, which keeps one test's data out of the next.
class ObstacleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The text goes in together with the member xml, which lives as long as the fixture and so
        // as long as the nodes are used.
        elementtest::parseInto(obstaclesDocument, xml, kDefinitions);
        q::storeObstacleDefinitionsRoot();
        // Ids left from other data would otherwise stay findable beside the ones indexed here.
        GameData::instance()->obstacleDefinitions.clear();
        for (XmlNode* node = firstChildElement(obstacleDefinitionsRoot); node;
             node = nextSiblingElement(node)) {
            // The map holds pointers into the parsed document, not copies, so they are good until
            // TearDown clears it. A repeated id would replace the earlier entry.
            GameData::instance()->obstacleDefinitions[xmlIntAttribute(node, "id", 0)] = node;
        }
        // mkstemp overwrites the six X's in place, so this must be a writable array and not a
        // pointer to a literal. The unique name lets several test processes run at once.
        char name[] = "/tmp/obstacle-bodies-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        // Just the name is needed from here on; the stream below opens the file again by path.
        close(fd);
        shapes = name;
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before loadBodies reads it.
        std::ofstream(shapes) << kBodies;
        ShapeCache::instance().clear();
        ASSERT_TRUE(ShapeCache::instance().loadBodies(shapes, ""));
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo(0));
        world->createPhysicsWorld();
        // A fixed seed makes the world's random draws repeat from run to run.
        world->m_random.seed(7);
        q::ComponentServices::clear();
        q::ObstacleHooks::clear();
        // Both clocks read the same member, so a test that changes now moves them together, and
        // time stands still until it does.
        q::ComponentServices::gameTime = [this] { return now; };
        q::ComponentServices::tick = [this] { return now; };
        // Both sound hooks append to the same list, so a test need not know which route a sound
        // took. The last two arguments of this one are dropped, and true reports the sound as
        // played.
        q::ObstacleHooks::playSound = [this](q::GameObject*, int32_t index, float semitones, int32_t, float) {
            sounds.push_back(Sound{index, semitones});
            return true;
        };
        q::ComponentServices::playSound = [this](q::GameObject*, int32_t index, float semitones) {
            sounds.push_back(Sound{index, semitones});
        };
        // The raw pointer becomes owned here: a launched obstacle lives in this list until the
        // test or TearDown clears it.
        q::ObstacleHooks::addRuntimeObstacle = [this](q::Obstacle* child) { launched.emplace_back(child); };
    }
    // Undoes SetUp from the users down to what they use. The world forgets the player first, then
    // obstacles and avatars are destroyed while the world and the hooks still exist, and then the
    // world goes. The hooks capture the fixture, so they must be cleared before it is destroyed.
    void TearDown() override {
        world->m_activePlayers.clear();
        launched.clear();
        owned.clear();
        avatars.clear();
        world.reset();
        q::ComponentServices::clear();
        q::ObstacleHooks::clear();
        ShapeCache::instance().clear();
        std::filesystem::remove(shapes);
        obstaclesDocument.clear();
        obstacleDefinitionsRoot = nullptr;
        GameData::instance()->obstacleDefinitions.clear();
    }

    // The fixture keeps ownership and returns a plain pointer. It stays good when the list grows,
    // because growth moves the owning pointers and not the obstacles.
    q::Obstacle* make(int32_t id, float x, float y) {
        owned.emplace_back(new q::Obstacle(World::instance(), id, q::Position{x, y, 0.0f}));
        return owned.back().get();
    }
    // Starts running as in play: unfrozen (a dynamic definition gets a dynamic body).
    q::Obstacle* run(int32_t id, float x, float y) {
        q::Obstacle* obstacle = make(id, x, y);
        obstacle->setFrozen(false);
        return obstacle;
    }
    // One avatar of the one player, at rest at the point.
    tools::StandInAvatar* addAvatar(float x, float y) {
        avatars.emplace_back(new tools::StandInAvatar());
        avatars.back()->createBody(q::Position{x, y, 0.0f}, 0.0f);
        player.avatars.push_back(avatars.back().get());
        // The player is registered with the first avatar; a second call adds another avatar to the
        // same player rather than a second player.
        if (world->m_activePlayers.empty()) {
            world->m_activePlayers.push_back(&player);
        }
        return avatars.back().get();
    }
    // A contact of one sample at the point whose pair pushed with the given impulse per second.
    ContactRecord& contact(q::GameObject* a, q::GameObject* b, const b2Vec2& at, float impulsePerSecond) {
        // The record and its sample are members that each call overwrites, so the returned
        // reference describes the latest contact. Use it up before making another.
        point = ContactPoint{};
        point.worldManifold.points[0] = at;
        point.cachedPeak = impulsePerSecond;
        // The record's span looks into this vector, and the vector points at the member sample. As
        // locals they would be gone by the time the caller reads the record.
        points = {&point};
        record = ContactRecord{};
        // The bodies are fetched now, so both objects should have theirs before the call, through
        // run or addAvatar for instance.
        record.bodyA = a->body();
        record.bodyB = b->body();
        record.points = std::span<ContactPoint* const>(points.data(), points.size());
        record.cachedPeak = impulsePerSecond;
        // With a single sample the peak and the total are the same number.
        record.cachedTotal = impulsePerSecond;
        return record;
    }
    // Counts by index whatever the pitch: recorded indexes 4, 7, 4 give 2 for index 4.
    int32_t count(int32_t index) const {
        int32_t n = 0;
        for (const Sound& sound : sounds) {
            n += sound.index == index;
        }
        return n;
    }

    std::string xml;
    std::string shapes;
    // Declared before the world, which is given its address, so it also outlives it in member
    // destruction.
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    int32_t now = 0;
    std::vector<Sound> sounds;
    std::vector<std::unique_ptr<q::Obstacle>> launched;
    std::vector<std::unique_ptr<q::Obstacle>> owned;
    std::vector<std::unique_ptr<tools::StandInAvatar>> avatars;
    Player player;
    ContactPoint point;
    std::vector<ContactPoint*> points;
    ContactRecord record;
};

} // namespace obstacletest
