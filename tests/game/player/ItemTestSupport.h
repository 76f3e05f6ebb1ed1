/*
 * Builds item definitions and collision shapes as text, passes them through the game's own
 * loaders, and gives item tests a world to place avatars and items in. SetUp fills the shared
 * tables but makes no world, so a test calls makeWorld before addAvatar, addItem or startEffects,
 * and startEffects before heavyStack. The definitions and the shapes take their names from one
 * table, which keeps graphics and shape keys in step. TearDown drops the world before it empties
 * the tables.
 */
#pragma once
// A world for the item tests: the twelve item definitions with their graphics, a ball shape of
// radius 0.25 m for each, players 0 to 4 (0 and 1 active) and stand-in avatars.
#include "game/elements/effects/ParticleEffect.h"
#include "game/objects/items/ItemDefinitions.h"
#include "game/objects/items/ItemEffects.h"
#include "game/player/ItemKinds.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ContactListener.h"
#include "game/world/physics/ShapeCache.h"
#include "platform/Clock.h"
#include "services/gamedata/GameDocuments.h"
#include "services/particles/ParticleEffectRegistry.h"
#include "tests/support/TempTree.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace itemtest {

// The position is the kind's number: it is written as the Id, picks the layers in
// itemDefinitionsJson and is the key heavyStack looks up. A missing name would leave a null
// pointer, which std::string cannot be built from.
inline const char* const kItemNames[q::kItemKindCount] = {
    "heavy",       "light",      "speed",       "slow",         "superball", "sticky",
    "fastforward", "slowmotion", "rollforward", "rollbackward", "clone",     "superclone"};

// The definitions: each kind's graphic "item-<name>.png", and the layers of the kinds that have them.
inline std::string itemDefinitionsJson() {
    std::string text = R"({"Items": [)";
    for (int32_t kind = 0; kind < q::kItemKindCount; ++kind) {
        // Kind 0 gets no leading comma. Kind 2 gives {"Id": 2, "Name": "ITEM_speed", "Gfx":
        // "item-speed.png" with the object left open, so that the switch can still append its
        // layers.
        text += std::string(kind ? "," : "") + R"({"Id": )" + std::to_string(kind) + R"(, "Name": "ITEM_)" +
                kItemNames[kind] + R"(", "Gfx": "item-)" + kItemNames[kind] + R"(.png")";
        switch (kind) {
        case 0:
        case 1:
            text += std::string(R"(, "Assets": [{"Gfx": "item-)") + kItemNames[kind] + R"(-glow.png"}])";
            break;
        case 2:
        case 3:
            text += R"(, "Assets": [{"Gfx": "item-speed-trail.png"}, {"Gfx": "item-slow-shell.png"}])";
            break;
        case 10:
            text += R"(, "Assets": [{"Gfx": "item-clone-ring.png", "PosX": 45, "PosY": 62, "Scale": 1},
                                   {"Gfx": "item-clone-ring.png", "PosX": 89, "PosY": 62, "Scale": 1}])";
            break;
        case 11:
            // The star sits midway between the rings: (50 + 94) / 2 = 72.
            text += R"(, "Assets": [{"Gfx": "item-clone-ring.png", "PosX": 50, "PosY": 80, "Scale": 1.2},
                                   {"Gfx": "item-clone-ring.png", "PosX": 94, "PosY": 80, "Scale": 1.2},
                                   {"Gfx": "item-clone-star.png", "PosX": 72, "PosY": 34, "Scale": 0.6}])";
            break;
        default:
            break;
        }
        text += "}";
    }
    return text + "]}";
}

// A ball of radius 0.25 m (16 points at 64 to the metre), density 1, in the item category.
inline std::string itemShapes() {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>bodies</key><dict>";
    // The shape key is the graphic's name without ".png". The mask 65535 sets all sixteen bits, so
    // an item's own filter rules out no category.
    for (const char* name : kItemNames) {
        text +=
            std::string("<key>item-") + name +
            "</key><dict><key>anchorpoint</key><string>{0.5,0.5}</string><key>fixtures</key><array>"
            "<dict><key>density</key><real>1</real><key>friction</key><real>0.4</real>"
            "<key>restitution</key><real>0.2</real><key>filter_categoryBits</key><integer>8</integer>"
            "<key>filter_maskBits</key><integer>65535</integer><key>fixture_type</key><string>CIRCLE</string>"
            "<key>circle</key><dict><key>radius</key><real>16</real><key>position</key><string>{0,0}</string>"
            "</dict></dict></array></dict>";
    }
    return text +
           "</dict><key>metadata</key><dict><key>ptm_ratio</key><real>64</real></dict></dict></plist>\n";
}

class ItemWorld : public testing::Test {
protected:
    void SetUp() override {
        q::createItemDefinitions();
        const std::string json = itemDefinitionsJson();
        // A failed assertion ends SetUp here; gtest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(q::loadItemDefinitions(json.data(), json.size()));
        ShapeCache::instance().clear();
        ASSERT_TRUE(ShapeCache::instance().loadBodies(tree.write("items.plist", itemShapes()), ""));
        q::registerItemClasses();
    }
    void TearDown() override {
        // The world goes first, while the shapes and definitions its items were made from still
        // exist.
        world.reset();
        ShapeCache::instance().clear();
        particleEffectsDocument.clear();
        ParticleEffectRegistry::destroyInstance();
        q::createItemDefinitions();
    }

    // A new world with a physics world, its joint listener and the five players.
    void makeWorld() {
        // Without this the old world would live until the new one had been built, and both would
        // exist at once.
        world.reset();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&clock);
        world->createPhysicsWorld();
        world->installDestructionListener(new WorldDestructionListener(world.get()));
        world->m_players.clear();
        // These are pointers into m_players, so they go together with the players and are taken
        // again only after the loop, when no later push_back can move what they point to.
        world->m_activePlayers.clear();
        for (int32_t index = 0; index <= 4; ++index) {
            Player player;
            player.index = index;
            world->m_players.push_back(player);
        }
        world->m_activePlayers = {&world->m_players[0], &world->m_players[1]};
    }

    // A ball avatar of radius 0.5 m for the player.
    q::GameObject* addAvatar(int32_t player, float x, float y) {
        auto* avatar = new tools::StandInBody(q::ObjectType::Avatar, 0.5f);
        world->addObject(avatar, false, false);
        // Takes the avatar out of the world's own list, so that it is listed under its player
        // instead. The find has to succeed, since erasing end() is undefined: this counts on
        // addObject having entered it.
        world->m_avatars.erase(std::find(world->m_avatars.begin(), world->m_avatars.end(), avatar));
        avatar->createBody(q::Position{x, y, 0.0f}, 0.0f);
        world->m_players[static_cast<size_t>(player)].avatars.push_back(avatar);
        return avatar;
    }

    // The kind is a position in kItemNames, so 10 places a clone.
    q::Item* addItem(int32_t kind, float x, float y) {
        q::Item* item = q::placeItemOfKind(world.get(), kind, q::Position{x, y, 0.0f});
        world->addObject(item, true, false);
        return item;
    }

    // The effects' record of the active players as they are now.
    void startEffects() {
        // The pointer is handed over with its own deleter. The record is made from the world's
        // current state, so changes to the active players belong before this call.
        world->m_itemEffects = {new q::ItemEffects(world.get()), [](q::ItemEffects* e) { delete e; }};
    }

    // The player's count under kind 0. The result is 0 both for a player without a form and for a
    // form with no such entry, so a test cannot tell the two apart by it.
    int32_t heavyStack(int32_t player) const {
        const q::ItemForm* form = world->m_itemEffects->form(world->m_players[static_cast<size_t>(player)]);
        if (!form) {
            return 0;
        }
        auto it = form->stacks.find(0);
        return it == form->stacks.end() ? 0 : it->second;
    }

    // An "item_trail" effect whose property list does not exist: the trail has no particle system.
    void useTrailWithoutSystem() {
        effectsXml =
            R"(<effects folder="particles"><item_trail><emitter filename="missing.plist"/></item_trail></effects>)";
        particleEffectsDocument.clear();
        particleEffectsDocument.parse<0>(effectsXml.data());
        // Dropped after the new document is in place, so that no registry filled from earlier
        // effects stays in use.
        ParticleEffectRegistry::destroyInstance();
    }

    TempTree tree;
    // A member, not a local, so that the buffer given to the parser outlives the call; TearDown
    // clears the document before it goes.
    std::string effectsXml;
    NullWorldRenderer renderer;
    platform::FakeClock clock;
    // Declared last and so destroyed first, before the renderer and clock it holds pointers to.
    std::unique_ptr<World> world;
};

} // namespace itemtest
