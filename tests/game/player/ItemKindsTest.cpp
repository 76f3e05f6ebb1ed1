// The twelve item kinds: their draws from the world's generator, the pulse, the clone's blinks,
// mirroring and the running clock.
#include "game/player/ItemKinds.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/objects/core/ObjectFactory.h"
#include "services/bytes/RandomGenerator.h"
#include "tests/game/elements/ElementFixtures.h"
#include "tests/game/player/ItemTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives tests a world whose items have real sprites: SetUp() registers the image frames by name
// and only then calls makeWorld(). A test places an item of some kind, calls reset() and then
// drives m_tick and step() itself, so that what happens per tick can be counted exactly. Random
// use is measured on the world's own m_random, which drawsOf() reseeds at each call.
class ItemKindsTest : public itemtest::ItemWorld {
protected:
    void SetUp() override {
        ItemWorld::SetUp();
        // Frames of the sample set's sizes (sizes only): the balls, their layers, eyes and glows.
        for (const char* name : itemtest::kItemNames) {
            elementtest::addFrame(std::string("item-") + name + ".png", 32.0f, 32.0f);
        }
        for (const char* name :
             {"item-heavy-glow.png", "item-light-glow.png", "item-speed-trail.png", "item-slow-shell.png"}) {
            elementtest::addFrame(name, 32.0f, 32.0f);
        }
        elementtest::addFrame("item-clone-ring.png", 10.0f, 10.0f);
        elementtest::addFrame("item-clone-star.png", 10.0f, 10.0f);
        elementtest::addFrame("item-roll-glow.png", 6.0f, 6.0f);
        makeWorld();
    }
    void TearDown() override {
        // The world and its items go before the frame cache, the reverse of the order in SetUp().
        world.reset();
        engine::SpriteFrameCache::destroyInstance();
        ItemWorld::TearDown();
    }

    // How many values of the world's generator the call takes.
    template <typename Call> int32_t drawsOf(Call call) {
        // After the call one more value is taken and looked up in a fresh sequence from the same
        // seed; its place there is the number of values used. A call that draws two leaves the
        // third value next, which the reference reaches after two advances, so the answer is 2.
        world->m_random.seed(1234);
        call();
        const uint32_t next = world->m_random.nextRaw();
        RandomGenerator reference(1234);
        for (int32_t n = 0; n < 64; ++n) {
            RandomGenerator copy = reference;
            if (copy.nextRaw() == next) {
                return n;
            }
            reference.nextRaw();
        }
        // Reached when the call took 64 values or more, or left the generator outside the
        // sequence.
        return -1;
    }
};

TEST_F(ItemKindsTest, EachKindDrawsItsShareOfTheWorldsGeneratorAtReset) {
    // The kind, its class's kind number and the draws of its reset: the pulse takes two, each clone
    // eye one more; the roll kinds their wave's phase and the pulse.
    const int32_t draws[q::kItemKindCount] = {2, 1, 1, 1, 1, 2, 1, 1, 3, 3, 4, 5};
    for (int32_t kind = 0; kind < q::kItemKindCount; ++kind) {
        std::unique_ptr<q::GameObject> item(q::objectFactoryCreate(nullptr, q::ObjectType::Item, kind));
        ASSERT_NE(item, nullptr) << kind;
        EXPECT_EQ(item->kind(), kind);
        EXPECT_EQ(item->typeId(), q::ObjectType::Item);
        EXPECT_EQ(item->name(), std::string("ITEM_") + itemtest::kItemNames[kind]);
        // A placed item of the kind, so that its sprites (and the clones' eyes) exist.
        std::unique_ptr<q::Item> placed(q::placeItemOfKind(world.get(), kind, q::Position{3.0f, 3.0f, 0.0f}));
        // The item exists before drawsOf() seeds the generator, so draws made while placing it are
        // not counted.
        EXPECT_EQ(drawsOf([&] { placed->reset(); }), draws[kind]) << itemtest::kItemNames[kind];
    }
    EXPECT_EQ(q::objectFactoryCreate(nullptr, q::ObjectType::Item, 12), nullptr);
}

TEST_F(ItemKindsTest, OnlyTheSuperCloneDrawsInItsTick) {
    for (int32_t kind = 0; kind < q::kItemKindCount; ++kind) {
        std::unique_ptr<q::Item> item(q::placeItemOfKind(world.get(), kind, q::Position{3.0f, 3.0f, 0.0f}));
        item->reset();
        // Past the first blinks and the super ball's dim phase, the ticks that draw come by too.
        int32_t draws = 0;
        for (int32_t tick = 0; tick < 200; ++tick) {
            ++world->m_tick;
            // Counts ticks that drew, not values: a tick taking three still adds one. The seed is
            // the same for each step, so ticks differ through the item's state and the clock, not
            // through luck.
            draws += drawsOf([&] { item->step(); }) > 0 ? 1 : 0;
        }
        // Kind 11 must draw in all 200 ticks. Kinds 4 and 10 draw in some and skip others, and it
        // takes both bounds to tell that from never and from always.
        if (kind == 11) {
            EXPECT_EQ(draws, 200) << "the rotation's jitter draws every tick";
        } else if (kind == 4 || kind == 10) {
            EXPECT_GT(draws, 0) << itemtest::kItemNames[kind] << ": shakes and blinks draw";
            EXPECT_LT(draws, 200) << itemtest::kItemNames[kind];
        } else {
            EXPECT_EQ(draws, 0) << itemtest::kItemNames[kind];
        }
    }
}

TEST_F(ItemKindsTest, ThePulseShrinksOverOneHundredAndOneTicksAndSpringsBackInThree) {
    for (float low : {0.85f, 0.95f}) {
        // Has to start in the shrinking half: a pulse that began growing would leave the first
        // loop at once with a count of 0.
        q::ItemPulse pulse(low, 1.0f, false);
        int32_t shrink = 0;
        while (!pulse.growing && shrink < 1000) {
            pulse.tick();
            ++shrink;
        }
        // The count is the same for both lows although the way down is 0.15 in one case and 0.05
        // in the other, so the length of the pulse does not depend on its depth.
        EXPECT_EQ(shrink, 101) << low;
        EXPECT_FLOAT_EQ(pulse.scale.now, low);
        int32_t growth = 0;
        while (pulse.growing && growth < 1000) {
            pulse.tick();
            ++growth;
        }
        EXPECT_EQ(growth, 3) << low;
        EXPECT_FLOAT_EQ(pulse.scale.now, 1.0f);
    }
}

TEST_F(ItemKindsTest, CloneEyesBlinkWithinTheirFirstTicksAndCloseAndOpenInSeven) {
    struct Case {
        int32_t kind;
        int32_t earliest;
        int32_t latest;
    } cases[] = {{10, 0, 149}, {11, 5, 154}};
    // Both ranges span 150 ticks; that of kind 11 lies 5 ticks later.
    for (const Case& c : cases) {
        for (uint32_t seed : {1u, 77u, 4096u}) {
            // With the clock at 0 at the reset, the due ticks can be compared directly with the
            // bounds and with the loop's counter.
            world->m_tick = 0;
            world->m_stoppedTicks = 0;
            std::unique_ptr<q::Item> made(
                q::placeItemOfKind(world.get(), c.kind, q::Position{3.0f, 3.0f, 0.0f}));
            auto* item = static_cast<q::ItemClone*>(made.get());
            ASSERT_FALSE(item->children.empty());
            world->m_random.seed(seed);
            item->reset();
            for (int32_t due : item->childBlinkTick) {
                EXPECT_GE(due, c.earliest);
                EXPECT_LE(due, c.latest);
            }
            // Eye 0: closing starts once its tick has come, takes 7 ticks, and opening 7 more.
            const int32_t due = item->childBlinkTick[0];
            int32_t closedAt = -1;
            int32_t openAt = -1;
            // 200 ticks suffice for the latest blink: due at 154, closed at 161 and open again at
            // 169.
            for (int32_t tick = 0; tick < 200 && openAt < 0; ++tick) {
                // The step comes before the clock moves, so the loop's tick equals the m_tick that
                // the step saw.
                item->step();
                ++world->m_tick;
                if (closedAt < 0 && item->childOpen[0].now == 0.0f) {
                    closedAt = tick;
                }
                if (closedAt >= 0 && item->childOpen[0].now == 1.0f) {
                    openAt = tick;
                }
            }
            // An eye due at tick 5 is shut at 12 and open at 20; the extra 1 separates the end of
            // closing from the 7 ticks of opening.
            EXPECT_EQ(closedAt, std::max(due, 0) + 7) << "seed " << seed;
            EXPECT_EQ(openAt, closedAt + 1 + 7) << "seed " << seed;
        }
    }
}

TEST_F(ItemKindsTest, MirroringTwiceRestoresTheLayout) {
    std::unique_ptr<q::Item> clone(q::placeItemOfKind(world.get(), 10, q::Position{3.0f, 3.0f, 0.0f}));
    auto* eyes = static_cast<q::ItemClone*>(clone.get());
    ASSERT_EQ(eyes->children.size(), 2u);
    const float x0 = eyes->children[0]->getPosition().x;
    // The layout is a share of the image's width: 45/134 of 32 is about 10.75, and the mirrored
    // place is 32 less that, about 21.25.
    EXPECT_FLOAT_EQ(x0, 45.0f / 134.0f * 32.0f);
    clone->toggleMirror();
    EXPECT_TRUE(clone->mirrored());
    EXPECT_FLOAT_EQ(eyes->children[0]->getPosition().x, 32.0f - x0);
    EXPECT_FALSE(eyes->children[0]->isFlipX()) << "the eyes' own images are not flipped";
    clone->toggleMirror();
    EXPECT_FLOAT_EQ(eyes->children[0]->getPosition().x, x0);

    for (int32_t kind : {0, 1}) {
        std::unique_ptr<q::Item> item(q::placeItemOfKind(world.get(), kind, q::Position{3.0f, 3.0f, 0.0f}));
        // Both kinds are read through ItemHeavy. The cast is not checked at run time, so kind 1
        // has to stay of that class or of one derived from it.
        auto* overlaid = static_cast<q::ItemHeavy*>(item.get());
        ASSERT_NE(overlaid->overlay, nullptr);
        for (int32_t flips = 1; flips <= 2; ++flips) {
            item->toggleMirror();
            EXPECT_EQ(overlaid->overlay->isFlipX(), item->sprite()->isFlipX()) << kind << " " << flips;
        }
    }
    // A copy keeps the mirror and lays its eyes out for it.
    clone->toggleMirror();
    std::unique_ptr<q::GameObject> copy(clone->clone());
    auto* copied = static_cast<q::ItemClone*>(copy.get());
    EXPECT_TRUE(copied->mirrored());
    ASSERT_EQ(copied->children.size(), 2u);
    EXPECT_FLOAT_EQ(copied->children[0]->getPosition().x, 32.0f - x0);
}

TEST_F(ItemKindsTest, WhileTimeStandsStillTheClockedValuesHoldAndTheSteppedOnesMoveOn) {
    std::unique_ptr<q::Item> speedItem(q::placeItemOfKind(world.get(), 2, q::Position{3.0f, 3.0f, 0.0f}));
    std::unique_ptr<q::Item> heavyItem(q::placeItemOfKind(world.get(), 0, q::Position{5.0f, 3.0f, 0.0f}));
    auto* speed = static_cast<q::ItemSpeed*>(speedItem.get());
    auto* heavy = static_cast<q::ItemHeavy*>(heavyItem.get());
    speed->reset();
    heavy->reset();
    world->m_tick = 10;
    speed->step();
    heavy->step();
    ASSERT_FALSE(speed->childBrightness.empty());
    const float brightness = speed->childBrightness[0].now;
    const float progress = heavy->pulse.progress;
    for (int32_t tick = 0; tick < 5; ++tick) {
        ++world->m_tick;
        // Both counters rise together, so their difference stays what it was and the brightness
        // holds, while the pulse still moves with the step() calls.
        ++world->m_stoppedTicks;
        speed->step();
        heavy->step();
    }
    EXPECT_FLOAT_EQ(speed->childBrightness[0].now, brightness);
    EXPECT_NE(heavy->pulse.progress, progress);
}

TEST_F(ItemKindsTest, TheSlowItemsLayersKeepTheirSizeWhileItShrinks) {
    std::unique_ptr<q::Item> made(q::placeItemOfKind(world.get(), 3, q::Position{3.0f, 3.0f, 0.0f}));
    auto* slow = static_cast<q::ItemSlow*>(made.get());
    slow->reset();
    for (int32_t tick = 0; tick < 40; ++tick) {
        ++world->m_tick;
        slow->step();
        slow->syncDisplay(1.0f, 0.0f);
        const float s = slow->pulseScale.now;
        ASSERT_GE(s, 0.9f);
        for (engine::Sprite* child : slow->children) {
            // The child's scale has to be the inverse of the ball's for the product to stay 1:
            // with the ball at 0.9 the child needs about 1.111.
            EXPECT_NEAR(child->getScale() * slow->sprite()->getScale(), 1.0f, 1e-5f);
        }
    }
}

} // namespace
