#pragma once
// A headless world for the editor's picking: level objects of any type with a round body where the
// test puts them, remembering the opacity and visibility they were given last, and the picking of
// that world with a selection and a clock of the test's own.
#include "editor/tools/EditorPicking.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "game/player/Avatar.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"

#include <gtest/gtest.h>

#include <memory>

namespace pickingtest {

class Piece : public q::GameObject {
public:
    Piece(int32_t type, int32_t layer, int32_t kind = 0) : m_type(type), m_kind(kind) { m_layer = layer; }
    int32_t typeId() const override { return m_type; }
    int32_t kind() const override { return m_kind; }
    void setOpacity(float opacity) override { m_opacity = opacity; }
    float opacity() const override { return m_opacity; }
    void setVisible(bool visible) override { m_shown = visible; }
    bool isVisible() const override { return m_shown; }
    // A static circle of the radius at the point, as the world's editor bodies are.
    void makeBody(World& world, float x, float y, float radius) {
        m_body = world.createStaticBody(this, q::Position{x, y, 0.0f}, 0.0f);
        b2CircleShape circle;
        circle.m_radius = radius;
        m_body->CreateFixture(&circle, 1.0f);
        computeBoundingRadius();
    }

private:
    int32_t m_type;
    int32_t m_kind;
    float m_opacity = 1.0f;
    bool m_shown = true;
};

class PickingTestWorld : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        selection = std::make_unique<ObjectGroupSelection>(nullptr, world.get());
        picking = std::make_unique<EditorPicking>(world.get(), selection.get());
        picking->hooks.nowMs = [this] { return nowMs; };
        picking->hooks.viewX = [this] { return viewX; };
    }
    void TearDown() override {
        picking.reset();
        selection.reset();
        world.reset();
    }

    Piece* add(int32_t type, float x, float y, float radius = 0.4f, int32_t layer = 0, int32_t kind = 0) {
        auto* piece = new Piece(type, layer, kind);
        piece->makeBody(*world, x, y, radius);
        world->addObject(piece, true, false);
        return piece;
    }

    // An avatar of the player (4 the neutral player) with its body at the point.
    q::Avatar* addAvatar(int32_t playerIndex, float x, float y) {
        Player* player = world->playerByIndex(playerIndex);
        auto* avatar = new q::Avatar(world.get(), player);
        avatar->createBody(q::Position{x, y, 0.0f}, 0.0f);
        if (playerIndex < 4) {
            player->avatars.push_back(avatar);
        }
        world->addObject(avatar, playerIndex == 4, false);
        return avatar;
    }

    // Screen points are level points times 64 while the layers have no display nodes.
    static engine::Point at(float x, float y) { return engine::Point(x * 64.0f, y * 64.0f); }

    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    std::unique_ptr<ObjectGroupSelection> selection;
    std::unique_ptr<EditorPicking> picking;
    double nowMs = 1000.0;
    float viewX = 0.0f;
};

} // namespace pickingtest
