// A picture of the twelve power-ups from the sample set's item sheet, drawn through a small render
// layer that adds every sprite it is given to a plain scene.
#include "tests/support/FileText.h"
#include "tests/support/SheetFrames.h"
#include "tests/support/WorldPictureGlTest.h"

#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/objects/items/ItemDefinitions.h"
#include "game/player/ItemKinds.h"
#include "game/world/core/World.h"
#include "game/world/physics/ShapeCache.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kSample = std::string(QUILLOW_SAMPLE_DATA) + "/";

class ItemPicturesGlTest : public WorldPictureGlTest {
protected:
    ItemPicturesGlTest() : WorldPictureGlTest(320, 192, engine::Color4B{40, 60, 80, 255}) {}

    void SetUp() override {
        WorldPictureGlTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        const std::string text = readFileText(kSample + "Items.json");
        q::createItemDefinitions();
        ASSERT_TRUE(q::loadItemDefinitions(text.data(), text.size()));
        ShapeCache::instance().clear();
        ASSERT_TRUE(ShapeCache::instance().loadBodies("common.plist", ""));
        addSheetFrames("items.plist");
        ASSERT_NE(engine::SpriteFrameCache::instance()->findFrame("item-superclone.png"), nullptr);
        root->setScale(1.6f);
        makeWorld(1);
        world->createPhysicsWorld();
    }

    void TearDown() override {
        items.clear();
        world.reset();
        ShapeCache::instance().clear();
        q::createItemDefinitions();
        WorldPictureGlTest::TearDown();
    }

    std::vector<std::unique_ptr<q::Item>> items;
};

TEST_F(ItemPicturesGlTest, TheTwelveItemsInTheirIdleAnimations) {
    // Two rows of six at 1.6 times their size, in kind order from the top left; each reset from the
    // same seed and run for 20 ticks of its idle animation (no physics step: they hang in place).
    world->m_random.seed(20);
    for (int32_t kind = 0; kind < q::kItemKindCount; ++kind) {
        // Column centres 320 / 6 pixels apart, rows at 144 and 48 pixels, in the root's points.
        const float x = (320.0f / 12.0f + 320.0f / 6.0f * static_cast<float>(kind % 6)) / 1.6f / 64.0f;
        const float y = (kind < 6 ? 144.0f : 48.0f) / 1.6f / 64.0f;
        items.emplace_back(q::placeItemOfKind(kind, q::Position{x, y, 0.0f}));
        ASSERT_NE(items.back(), nullptr) << kind;
        items.back()->reset();
    }
    for (int32_t tick = 0; tick < 20; ++tick) {
        ++world->m_tick;
        for (auto& item : items) {
            item->step();
            if (tick == 19) {
                item->syncDisplay(1.0f, 0.0f);
            }
        }
    }
    frame();
    frame();
    EXPECT_TRUE(golden::matchesGolden("items_twelve_kinds", picture()));
}

} // namespace
