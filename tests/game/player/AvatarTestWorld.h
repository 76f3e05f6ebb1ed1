#pragma once
// A headless world for avatar tests: gameplay settings of its own, a recording fake of the save's
// clone statistics, and helpers that run the avatar's ticks without the world's simulation.
#include "game/objects/avatar/AvatarFlightControl.h"
#include "game/player/Avatar.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/gamedata/GameDocuments.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace avatartest {

// Records every count the avatar makes, by name.
class RecordingStatistics : public q::CloneStatistics {
public:
    void countCloneSquashed(World*) override { counts.push_back("squashed"); }
    void countCloneSawed(World*) override { counts.push_back("sawed"); }
    void countCloneLasered(World*) override { counts.push_back("lasered"); }
    void countCloneKilled(World*) override { counts.push_back("killed"); }
    std::vector<std::string> counts;
};

class AvatarWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings =
            R"(<gameplay><player gravity="11.5" linearDamping="0.01" angularDamping="0.05" upForce="27"/>)"
            R"(<general killLineVelX="2.4" safePosFactor="0.6"/><avatar squashForce="1000"/></gameplay>)";
        gameplayDocument.clear();
        gameplayDocument.parse<0>(settings.data());
        q::Avatar::forgetSettings();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        q::AvatarServices::statistics = &statistics;
        AvatarFlightControl::tickSource = [this](const World*) { return world ? world->m_tick : 0; };
        AvatarFlightControl::screenWallSource = [this](const World*) { return cameraX; };
    }
    void TearDown() override {
        world.reset();
        q::AvatarServices::clear();
        AvatarFlightControl::tickSource = nullptr;
        AvatarFlightControl::screenWallSource = nullptr;
        q::Avatar::forgetSettings();
        gameplayDocument.clear();
    }

    // A player 0 avatar with its body at the point, owned by the world.
    q::Avatar* makeAvatar(float x, float y, Player* player = nullptr) {
        auto* avatar = new q::Avatar(world.get(), player ? player : &world->m_players[0]);
        avatar->createBody(q::Position{x, y, 0.0f}, 0.0f);
        world->addObject(avatar, false, false);
        return avatar;
    }

    // One tick at the world tick: the avatar's step (forward limit 9 m ahead of the camera, no push),
    // then the physics step; the world's tick moves on.
    void tick(q::Avatar& avatar, bool physics = true) {
        avatar.step(cameraX + 9.0f, 0.0f);
        if (physics) {
            world->m_physicsWorld->Step(1.0f / 60.0f, 8, 1);
            world->m_physicsWorld->ClearForces();
        }
        ++world->m_tick;
    }

    std::string settings;
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    RecordingStatistics statistics;
    float cameraX = 0.0f;
};

} // namespace avatartest
