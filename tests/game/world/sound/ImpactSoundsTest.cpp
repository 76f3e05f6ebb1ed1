// Impact sounds over the small sound fixture (no pitch curves, so a voice's pitch is what the
// impact set) and the null mixer.
#include "game/world/sound/ImpactSounds.h"

#include "tests/support/NullSound.h"
#include "tests/support/SoundFixtureFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using Kind = ImpactObject::Kind;

namespace {

// Stands in for the objects of a world: each virtual returns a plain field, so a test sets exactly
// what an impact reads. The serials all start at 0 and the helpers below leave them so; a test
// that registers impacts has to give its objects different ones.
struct FakeObject : ImpactObject {
    Kind kind = Kind::Obstacle;
    uint32_t serial = 0;
    int32_t material = 0;
    float radius = 0.0f;
    int32_t bounce = 0;
    int32_t form = 0;

    Kind impactKind() const override { return kind; }
    uint32_t serialNumber() const override { return serial; }
    int32_t soundMaterial() const override { return material; }
    float boundingRadius() const override { return radius; }
    int32_t bounceLevel() const override { return bounce; }
    int32_t formId() const override { return form; }
};

FakeObject obstacle(int32_t material, float radius = 1.0f) {
    FakeObject object;
    object.material = material;
    object.radius = radius;
    return object;
}
// Leaves the radius at 0, which the size of an impact must not pick up: metal of radius 2 on an
// edge still expects size 1.0, half of the metal's radius.
FakeObject edge() {
    FakeObject object;
    object.kind = Kind::Edge;
    return object;
}
FakeObject avatar(int32_t bounce = 0, int32_t form = 0) {
    FakeObject object;
    object.kind = Kind::Avatar;
    object.bounce = bounce;
    object.form = form;
    return object;
}
FakeObject other() {
    FakeObject object;
    object.kind = Kind::Other;
    return object;
}

class ImpactSoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come first, since the event project that the group is taken from is used right
        // after it.
        sound.data().initSound();
        platform::GroupHandle group;
        ASSERT_EQ(sound.data().eventProject->getGroup("Objects", true, &group), platform::AudioResult::Ok);
        impacts.setEventGroup(group);
        // Keeps the position of each hit effect, so that a test can tell from an empty list that
        // none was shown.
        impacts.setHitEffect([this](float x, float y) { hits.push_back({x, y}); });
    }

    // The one sound started since the last call: its event index, the pitch in semitones the
    // voice plays at, and its parameters "volume" and "size"; index -1 when nothing started.
    struct Sound {
        int32_t index = -1;
        float semitones = 0.0f;
        float volume = 0.0f;
        float size = 0.0f;
        float bouncy = 0.0f;
        float bouncyness = 0.0f;
    };
    // Compares the mixer's count of starts with the count at the last call, and reads the newest
    // start and the voice with the highest key. The event's number follows one leading character
    // of its name, and a pitch factor of 0.5 gives 12 * log2(0.5) = -12 semitones. The parameters
    // are read by position, so their order in the fixture matters. The local result hides the
    // fixture's member of the same name, hence the "this->".
    Sound started() {
        Sound sound;
        EXPECT_LE(this->sound.backend->starts.size(), seen + 1);
        if (this->sound.backend->starts.size() > seen) {
            const platform::VoiceStart& start = this->sound.backend->starts.back();
            const auto& voice = this->sound.backend->voices.rbegin()->second.state;
            sound.index = std::stoi(start.event.substr(1));
            sound.semitones = 12.0f * std::log2(voice.pitch);
            sound.volume = start.parameters[0].second;
            sound.size = start.parameters[1].second;
            sound.bouncy = start.parameters[2].second;
            sound.bouncyness = start.parameters[3].second;
        }
        // Moves on even when nothing started, so the next call reports only what comes after this
        // one.
        seen = this->sound.backend->starts.size();
        return sound;
    }

    // Registers at the current tick. The default position is the same for each call, so repeated
    // hits of a pair count as near each other unless a test moves them.
    void hit(FakeObject& a, FakeObject& b, float impulse, float x = 1.0f, float y = 2.0f) {
        impacts.registerImpact(&a, &b, x, y, impulse, tick);
    }

    // Declared before the sound, which is built from its path and, being destroyed in reverse
    // order, is gone before the folder.
    SoundFixtureFolder folder;
    NullSound sound{folder.tree.root};
    ImpactSounds impacts;
    std::vector<std::pair<float, float>> hits;
    size_t seen = 0;
    int32_t tick = 100;
};

// The expected volumes follow from the impulse: (360 - 10) / 700 = 0.5 between obstacles and
// edges, (210 - 10) / 400 = 0.5 with an avatar. Size is half the smaller obstacle radius for wood,
// soft and metal, so radii 9 and 3 give 1.5; stone, glass and avatar impacts keep the initial 1.0.
// Where a bouncy avatar changes the sound, "bouncy" equals the volume and "bouncyness" is a
// quarter per bounce level, capped at 1. The hit effect needs an avatar on wood, soft or an edge
// and a volume above 0.1.
TEST_F(ImpactSoundsTest, TheKindsAndMaterialsChooseTheSound) {
    struct Case {
        const char* name;
        FakeObject a, b;
        float impulse;
        int32_t index;
        float semitones;
        float volume;
        float size;
        bool hitEffect;
        float bouncy = 1.0f; // the parameters' initial values unless set
        float bouncyness = 0.0f;
    } cases[] = {
        {"wood on wood", obstacle(0, 3.0f), obstacle(0, 3.0f), 360.0f, 34, -6.0f, 0.5f, 1.5f, false},
        {"metal on wood", obstacle(2, 9.0f), obstacle(0, 3.0f), 360.0f, 33, -6.0f, 0.5f, 1.5f, false},
        {"wood on soft", obstacle(0, 4.0f), obstacle(1, 9.0f), 710.0f, 35, -6.0f, 1.0f, 2.0f, false},
        {"stone on wood", obstacle(3), obstacle(0), 80.0f, 18, 0.0f, 0.1f, 1.0f, false},
        {"glass on wood", obstacle(4), obstacle(0), 80.0f, 75, -12.0f, 0.1f, 1.0f, false},
        {"soft on metal", obstacle(1), obstacle(2), 360.0f, -1, 0.0f, 0.0f, 0.0f, false},
        {"metal on stone", obstacle(2), obstacle(3), 360.0f, 18, 0.0f, 0.5f, 1.0f, false},
        {"stone on glass", obstacle(3), obstacle(4), 360.0f, 75, -12.0f, 0.5f, 1.0f, false},
        {"metal on an edge", obstacle(2, 2.0f), edge(), 360.0f, 33, -6.0f, 0.5f, 1.0f, false},
        {"an edge and soft", edge(), obstacle(1, 6.0f), 20.0f, 35, -6.0f, 10.0f / 700.0f, 3.0f, false},
        {"an obstacle and something else", obstacle(0), other(), 360.0f, -1, 0, 0, 0, false},
        {"two edges", edge(), edge(), 360.0f, -1, 0, 0, 0, false},
        {"avatar on wood", avatar(), obstacle(0), 210.0f, 71, 0.0f, 0.5f, 1.0f, true},
        {"bouncy avatar in form 1 on wood", avatar(2, 1), obstacle(0), 210.0f, 34, -6.0f, 0.5f, 1.0f, true,
         0.5f, 0.5f},
        {"plain avatar in form 1 on wood", avatar(0, 1), obstacle(0), 210.0f, 34, 0.0f, 0.5f, 1.0f, true},
        {"avatar on soft", avatar(), obstacle(1), 210.0f, 72, 0.0f, 0.5f, 1.0f, true},
        {"very bouncy avatar on soft", avatar(9), obstacle(1), 210.0f, 72, 0.0f, 0.5f, 1.0f, true, 0.5f,
         1.0f},
        {"avatar on metal", avatar(), obstacle(2), 410.0f, 73, 0.0f, 1.0f, 1.0f, false},
        {"bouncy avatar in form 1 on metal", avatar(1, 1), obstacle(2), 410.0f, 33, -6.0f, 1.0f, 1.0f, false,
         1.0f, 0.25f},
        {"avatar on stone", avatar(3), obstacle(3), 110.0f, 18, 0.0f, 0.25f, 1.0f, false},
        {"bouncy avatar on glass", avatar(1), obstacle(4), 110.0f, 75, -12.0f, 0.25f, 1.0f, false, 0.25f,
         0.25f},
        {"plain avatar on glass", avatar(0), obstacle(4), 110.0f, 75, 0.0f, 0.25f, 1.0f, false},
        {"avatar on an edge", avatar(), edge(), 210.0f, 71, 0.0f, 0.5f, 1.0f, true},
        {"avatar on wood at volume 0.1", avatar(), obstacle(0), 50.0f, 71, 0.0f, 0.1f, 1.0f, false},
        {"avatar on wood just above", avatar(), obstacle(0), 50.5f, 71, 0.0f, 40.5f / 400.0f, 1.0f, true},
        {"two avatars", avatar(), avatar(), 410.0f, -1, 0, 0, 0, false},
        {"avatar and something else", avatar(), other(), 410.0f, -1, 0, 0, 0, false},
    };
    // Fresh serials make each case a new pair. All cases hit the same spot at the same tick, so
    // with reused serials a case would merge into the played impact of an earlier one and start
    // nothing.
    uint32_t serial = 1;
    for (Case& c : cases) {
        c.a.serial = serial++;
        c.b.serial = serial++;
        hits.clear();
        hit(c.a, c.b, c.impulse, 4.0f, 5.0f);
        impacts.playImpactSounds(tick);
        Sound sound = started();
        EXPECT_EQ(sound.index, c.index) << c.name;
        EXPECT_EQ(!hits.empty(), c.hitEffect) << c.name;
        // A silent case has no start to compare, and the newest one in the mixer would belong to
        // an earlier case.
        if (c.index < 0 || sound.index < 0)
            continue;
        EXPECT_NEAR(sound.semitones, c.semitones, 1e-3) << c.name;
        EXPECT_NEAR(sound.volume, c.volume, 1e-5) << c.name;
        EXPECT_NEAR(sound.size, c.size, 1e-5) << c.name;
        EXPECT_NEAR(sound.bouncy, c.bouncy, 1e-5) << c.name;
        EXPECT_NEAR(sound.bouncyness, c.bouncyness, 1e-5) << c.name;
        EXPECT_FLOAT_EQ(this->sound.backend->starts.back().state.position.x, 4.0f) << c.name;
        EXPECT_FLOAT_EQ(this->sound.backend->starts.back().state.position.y, 5.0f) << c.name;
    }
}

// The limit of 20 is inclusive. NaN must be dropped too, which a test for "less than 20" alone
// would not do, as each such comparison with NaN is false. The last impact tick stays at its
// initial -10000 until an impact is recorded.
TEST_F(ImpactSoundsTest, OnlyImpulsesFromTwentyAreRecorded) {
    FakeObject a = obstacle(0), b = obstacle(0);
    a.serial = 1;
    b.serial = 2;
    hit(a, b, 19.99f);
    hit(a, b, std::nanf(""));
    EXPECT_TRUE(impacts.impacts().empty());
    EXPECT_EQ(impacts.lastImpactTick(), -10000);
    hit(a, b, 20.0f);
    EXPECT_EQ(impacts.impacts().size(), 1u);
    EXPECT_EQ(impacts.lastImpactTick(), tick);

    // Without the event group nothing is recorded.
    ImpactSounds silent;
    silent.registerImpact(&a, &b, 0.0f, 0.0f, 500.0f, tick);
    EXPECT_TRUE(silent.impacts().empty());
    silent.playImpactSounds(tick);
    silent.playFeedbackSound(0, 0.0f, 0.0f, 1.0f);
    // Holds for both objects: the one impact recorded above was never played.
    EXPECT_TRUE(sound.backend->starts.empty());
}

// An impact merges only into a played one of the same pair less than 0.2 m away; it then refreshes
// that impact's tick instead of adding an entry or a sound.
TEST_F(ImpactSoundsTest, ImpactsNearAPlayedOneOfThePairMergeIntoIt) {
    FakeObject a = obstacle(0), b = obstacle(0), c = obstacle(0);
    a.serial = 1;
    b.serial = 2;
    c.serial = 3;
    hit(a, b, 100.0f, 1.0f, 1.0f);
    // Unplayed impacts are not merged.
    hit(b, a, 100.0f, 1.0f, 1.0f);
    impacts.playImpactSounds(tick);
    EXPECT_EQ(sound.backend->starts.size(), 2u);

    ++tick;
    // 0.19 m from the played impacts, so the count stays at 2 and the first of them takes the new
    // tick.
    hit(a, b, 100.0f, 1.0f, 1.19f);
    EXPECT_EQ(impacts.impacts().size(), 2u);
    EXPECT_EQ(impacts.impacts()[0]->tick, tick);
    hit(a, c, 100.0f, 1.0f, 1.0f); // another pair
    hit(a, b, 100.0f, 1.2f, 1.0f); // 0.2 m away
    EXPECT_EQ(impacts.impacts().size(), 4u);
    // The pairs are a with b and a with c: the order in which the two objects are given makes no
    // difference.
    EXPECT_EQ(impacts.pairCount(), 2u);
    impacts.playImpactSounds(tick);
    // Two more than before, for the other pair and the distant hit; the merged one stays silent.
    EXPECT_EQ(sound.backend->starts.size(), 4u);
}

TEST_F(ImpactSoundsTest, APlayedImpactIsForgottenElevenTicksAfterItsLastRefresh) {
    FakeObject a = obstacle(0), b = obstacle(0);
    a.serial = 1;
    b.serial = 2;
    hit(a, b, 100.0f);
    impacts.playImpactSounds(tick);
    // The second hit merges and moves the refresh from tick 100 to 105, so the impact is still
    // kept at 115 and goes at 116. Without the refresh it would have been gone by 115.
    tick += 5;
    hit(a, b, 100.0f);
    impacts.playImpactSounds(tick + 10);
    EXPECT_EQ(impacts.impacts().size(), 1u);
    impacts.playImpactSounds(tick + 11);
    EXPECT_TRUE(impacts.impacts().empty());
    EXPECT_EQ(impacts.pairCount(), 0u);
    // The pair sounds again.
    hit(a, b, 100.0f);
    // The new hit carries tick 105 and is 12 ticks old here, yet it sounds: the age limit does not
    // silence an impact that has not been played. The two starts are the first hit and this one.
    impacts.playImpactSounds(tick + 12);
    EXPECT_EQ(sound.backend->starts.size(), 2u);
}

// The object is on the heap so that it can really be destroyed before the sounds are played. Only
// the impact between the two remaining objects is left to sound.
TEST_F(ImpactSoundsTest, AnObjectLeavingTheWorldTakesItsImpactsAlong) {
    auto a = std::make_unique<FakeObject>(obstacle(0));
    FakeObject b = obstacle(0), c = obstacle(0);
    a->serial = 1;
    b.serial = 2;
    c.serial = 3;
    hit(*a, b, 100.0f);
    hit(b, c, 100.0f);
    impacts.forgetObject(a.get());
    a.reset();
    EXPECT_EQ(impacts.impacts().size(), 1u);
    EXPECT_EQ(impacts.pairCount(), 1u);
    impacts.playImpactSounds(tick);
    EXPECT_EQ(sound.backend->starts.size(), 1u);
}

// Feedback sounds start at once, without a recorded impact or a call to play them, and at full
// volume. The last argument acts as the radius: 4 gives size 2 for materials 0 to 2, while 3 and 4
// keep the initial 1. Material 5 has no sound.
TEST_F(ImpactSoundsTest, FeedbackSoundsOfTheMaterials) {
    struct Case {
        int32_t material;
        int32_t index;
        float semitones;
        float size;
    } cases[] = {{0, 34, -6.0f, 2.0f}, {1, 35, -6.0f, 2.0f},  {2, 33, -6.0f, 2.0f},
                 {3, 18, 0.0f, 1.0f},  {4, 75, -12.0f, 1.0f}, {5, -1, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        impacts.playFeedbackSound(c.material, 3.0f, 4.0f, 4.0f);
        Sound sound = started();
        EXPECT_EQ(sound.index, c.index) << c.material;
        if (c.index < 0)
            continue;
        EXPECT_NEAR(sound.semitones, c.semitones, 1e-3) << c.material;
        EXPECT_FLOAT_EQ(sound.volume, 1.0f) << c.material;
        EXPECT_FLOAT_EQ(sound.size, c.size) << c.material;
    }
}

} // namespace
