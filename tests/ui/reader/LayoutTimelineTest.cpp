/*
 * Checks what timelines do to a node as time passes. load() builds a root with one sprite child,
 * reads it with timeline 0 set to auto-play, and puts it in a running scene. Tests then call
 * advance(), which steps frames of 10 ms, and compare the sprite with values worked out from its
 * keyframes. To start a timeline again or switch to another, they call runTimeline() on the
 * manager of the root, which also drives the sprite. Checks are placed a little before or after a
 * keyframe, so that frame steps do not decide the result.
 */
#include "tests/ui/reader/LayoutReaderFixture.h"

#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"

#include <cmath>

using namespace engine;
using namespace engine::ui;
using namespace layout_test;

namespace {

// Documents whose root plays timeline 0 ("first", 2 s) at load; the child under test is a sprite
// with the given tracks in timeline 0 and the given properties.
class LayoutTimelineTest : public LayoutReaderTest {
protected:
    // Tracks in `secondTracks` belong to timeline 1, so a caller that passes them must also
    // describe a timeline with id 1 in `extraTimelines`.
    Sprite* load(std::vector<LayoutTrackRecord> tracks, std::vector<LayoutPropertyRecord> properties = {},
                 std::vector<LayoutTimelineRecord> extraTimelines = {},
                 std::vector<LayoutTrackRecord> secondTracks = {}) {
        LayoutNodeRecord sprite = node("CCSprite", std::move(properties));
        sprite.timelines.push_back({0, std::move(tracks)});
        if (!secondTracks.empty())
            sprite.timelines.push_back({1, std::move(secondTracks)});
        LayoutDocument d = documentWith(node("CCNode", {}, {sprite}));
        d.timelines.push_back(timeline(0, "first", 2.0f));
        for (LayoutTimelineRecord& t : extraTimelines)
            d.timelines.push_back(std::move(t));
        d.autoPlayId = 0;
        root = read(d, Size(1000, 500));
        EXPECT_NE(root, nullptr);
        // Also runs one frame of zero length, so the sprite is in its starting state on return.
        show(root);
        return root ? static_cast<Sprite*>(child(root, 0)) : nullptr;
    }

    // Half a unit of tolerance absorbs rounding and the position of the last frame.
    static bool near(const Point& p, float x, float y) {
        return std::fabs(p.x - x) < 0.5f && std::fabs(p.y - y) < 0.5f;
    }

    Node* root = nullptr;
};

// A single keyframe leaves nothing to move towards. Its value is set at once, although its time is
// 0.5 s, and no action is started.
TEST_F(LayoutTimelineTest, OneKeyframeOnlySetsTheFirstFrame) {
    Sprite* sprite = load({track("position", kLayoutPosition, {keyframe(0.5f, value({10, 20}))})},
                          {property(kLayoutPosition, "position", value({0, 0}, {0}))});
    EXPECT_TRUE(near(sprite->getPosition(), 10, 20));
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
}

TEST_F(LayoutTimelineTest, PositionKeyframesAtHalfAndOneAndAHalfSeconds) {
    // Placed at the first keyframe, waits 0.5 s, then moves to the second over 1 s.
    Sprite* sprite = load({track("position", kLayoutPosition,
                                 {keyframe(0.5f, value({10, 10})), keyframe(1.5f, value({30, 50}))})},
                          {property(kLayoutPosition, "position", value({0, 0}, {0}))});
    EXPECT_TRUE(near(sprite->getPosition(), 10, 10));
    advance(0.45f);
    EXPECT_TRUE(near(sprite->getPosition(), 10, 10));
    advance(0.55f); // 1.0 s: half way
    EXPECT_NEAR(sprite->getPosition().x, 20.0f, 0.5f);
    // The y value covers 40 units in a second, 0.4 a frame, twice as fast as x, so it gets twice
    // the tolerance.
    EXPECT_NEAR(sprite->getPosition().y, 30.0f, 1.0f);
    advance(0.6f);
    EXPECT_TRUE(near(sprite->getPosition(), 30, 50));
}

TEST_F(LayoutTimelineTest, TweenTimeDelaysEveryKeyframe) {
    Sprite* sprite = load({track("position", kLayoutPosition,
                                 {keyframe(0.0f, value({100, 0})), keyframe(1.0f, value({200, 0}))})},
                          {property(kLayoutPosition, "position", value({0, 0}, {0}))});
    // Moves the sprite away from the first keyframe, so that the 0.3 s approach to it can be seen:
    // half way, at 0.15 s, x is 50. The second keyframe is reached at 0.3 + 1.0 s, before the last
    // check at 1.35 s.
    sprite->setPosition(Point(0, 0));
    managerOf(root)->runTimeline(0, 0.3f);
    advance(0.15f); // half way to the first keyframe
    EXPECT_NEAR(sprite->getPosition().x, 50.0f, 8.0f);
    advance(0.2f);
    EXPECT_NEAR(sprite->getPosition().x, 100.0f, 8.0f);
    advance(1.0f);
    EXPECT_TRUE(near(sprite->getPosition(), 200, 0));
}

// The keyframes carry no type of their own; it comes from the sprite's scale property. The base of
// 0.25 would show as 0.5, so the 1.0 at the start can only come from the first keyframe, 0.5 * 2.
TEST_F(LayoutTimelineTest, ScaleKeyframesFollowTheScaleType) {
    // Resolution scale 2: keyframes of a "multiply resolution" scale are doubled.
    Sprite* sprite = load({track("scale", kLayoutScaleLock,
                                 {keyframe(0.0f, value({0.5f, 0.5f})), keyframe(1.0f, value({1, 1}))})},
                          {property(kLayoutScaleLock, "scale", value({0.25f, 0.25f}, {1}))});
    EXPECT_EQ(sprite->getScaleX(), 1.0f);
    advance(1.1f);
    EXPECT_EQ(sprite->getScaleX(), 2.0f);
    EXPECT_EQ(sprite->getScaleY(), 2.0f);
}

// The easing type belongs to the keyframe a move starts from. With 0 there, the sprite has the
// second value after 0.05 s instead of travelling for a second.
TEST_F(LayoutTimelineTest, EasingTypeZeroJumps) {
    Sprite* sprite = load({track("position", kLayoutPosition,
                                 {keyframe(0.0f, value({0, 0}), 0), keyframe(1.0f, value({100, 0}))})},
                          {property(kLayoutPosition, "position", value({0, 0}, {0}))});
    advance(0.05f);
    EXPECT_TRUE(near(sprite->getPosition(), 100, 0));
}

// The easing on the middle keyframe must not matter, because a flag has no values in between.
TEST_F(LayoutTimelineTest, VisibilitySwitchesAtTheKeyframeTimes) {
    Sprite* sprite = load({track("visible", kLayoutCheck,
                                 {keyframe(0.0f, value({}, {0})), keyframe(0.5f, value({}, {1}), 3, 2.0f),
                                  keyframe(1.0f, value({}, {0}))})});
    EXPECT_FALSE(sprite->isVisible());
    advance(0.45f);
    EXPECT_FALSE(sprite->isVisible());
    advance(0.1f);
    EXPECT_TRUE(sprite->isVisible());
    advance(0.5f);
    EXPECT_FALSE(sprite->isVisible());
}

TEST_F(LayoutTimelineTest, RotationTurnsThePlainWay) {
    Sprite* sprite = load(
        {track("rotation", kLayoutDegrees, {keyframe(0.0f, value({350})), keyframe(1.0f, value({10}))})});
    EXPECT_EQ(sprite->getRotation(), 350.0f);
    advance(0.51f);
    // At 0.51 s the angle is 350 - 0.51 * 340 = 176.6, inside the tolerance. The short way over
    // 360 would give about 360 here.
    EXPECT_NEAR(sprite->getRotation(), 180.0f, 4.0f); // 340 degrees backwards, half way
    advance(0.6f);
    EXPECT_EQ(sprite->getRotation(), 10.0f);
}

// Timeline 1 has no opacity track, so starting it has to put back the 255 stored as a property, or
// the 40 set by timeline 0 would stay. Both changes are visible without advancing a frame because
// the tween time is 0.
TEST_F(LayoutTimelineTest, AnotherTimelineRestoresBaseValues) {
    Sprite* sprite = load({track("opacity", kLayoutByte, {keyframe(0.0f, value({}, {40}))})},
                          {property(kLayoutByte, "opacity", value({}, {255}))}, {timeline(1, "second", 1.0f)},
                          {track("rotation", kLayoutDegrees, {keyframe(0.0f, value({45}))})});
    EXPECT_EQ(sprite->getOpacity(), 40);
    managerOf(root)->runTimeline(1, 0.0f);
    EXPECT_EQ(sprite->getOpacity(), 255);
    EXPECT_EQ(sprite->getRotation(), 45.0f);
}

TEST_F(LayoutTimelineTest, ChainedTimelineStartsWhenTheFirstEnds) {
    LayoutTimelineRecord second = timeline(1, "second", 1.0f);
    load({}, {}, {second});
    LayoutTimelineManager* manager = managerOf(root);
    // The chain is set in the manager's own list after loading, and timeline 0 is then started
    // again from its beginning. It lasts 2 s, so 1.9 s is still inside it and 2.1 s is past it.
    manager->timelines()[0].chainedId = 1;
    manager->runTimeline(0, 0.0f);
    advance(1.9f);
    EXPECT_EQ(manager->runningTimeline()->name, "first");
    EXPECT_EQ(manager->lastCompletedTimelineName(), "");
    advance(0.2f);
    ASSERT_NE(manager->runningTimeline(), nullptr);
    EXPECT_EQ(manager->runningTimeline()->name, "second");
    EXPECT_EQ(manager->lastCompletedTimelineName(), "first");
}

TEST_F(LayoutTimelineTest, CallbackKeyframeReachesTheOwner) {
    LayoutTimelineRecord beat = timeline(0, "beat", 2.0f);
    // The last number selects the target: 2 is the owner and 1 the root. The owner knows "onBeat:"
    // but not "unknown:", so one beat is expected from the three keyframes. The final check comes
    // at 1.75 s, after the times of all three.
    beat.callbacks = {{0.5f, "onBeat:", 2}, {1.0f, "unknown:", 2}, {1.5f, "onBeat:", 1}};
    beat.sounds = {{0.25f, "tick.wav", 1.0f, 0.0f, 1.0f}};
    LayoutDocument d = documentWith(node("CCNode"));
    d.timelines = {beat};
    d.autoPlayId = 0;
    root = read(d);
    ASSERT_NE(root, nullptr);
    show(root);
    advance(0.45f);
    EXPECT_TRUE(owner->beats.empty());
    advance(0.1f);
    EXPECT_EQ(owner->beats, std::vector<Node*>{root});
    advance(1.2f); // the root is no resolver, so its keyframe gives nothing
    EXPECT_EQ(owner->beats.size(), 1u);
}

TEST_F(LayoutTimelineTest, SpriteFrameKeyframeFindsAFrameOfASheetInAFolder) {
    // The sheet has to be in the data folder before the document is read. The sprite has no frame
    // property, so the keyframe alone must supply the frame.
    copySheet();
    Sprite* sprite = load({track("displayFrame", kLayoutSpriteFrame,
                                 {keyframe(0.0f, value({}, {}, {"ui/sheet.plist", "gem.png"}))})});
    SpriteFrame* gem = SpriteFrameCache::instance()->findFrame("ui/gem.png");
    ASSERT_NE(gem, nullptr);
    EXPECT_TRUE(sprite->isFrameDisplayed(gem));
}

} // namespace

namespace {

// A menu takes only menu items: a sprite placed in one is refused and freed with the read's pool.
// Its tracks go with it, so that no timeline animates a node nothing holds (here the owner's member
// keeps it alive to look at).
TEST_F(LayoutTimelineTest, AChildItsParentRefusesTakesItsTracksAlong) {
    LayoutNodeRecord stray = node("CCSprite", {property(kLayoutPosition, "position", value({0, 0}, {0}))});
    stray.memberType = 2;
    stray.memberName = "stray";
    stray.timelines.push_back({0,
                               {track("position", kLayoutPosition,
                                      {keyframe(0.0f, value({10, 0})), keyframe(0.5f, value({90, 0}))})}});
    LayoutDocument d = documentWith(node("CCNode", {}, {node("CCMenu", {}, {stray})}));
    d.timelines.push_back(timeline(0, "first", 1.0f));
    root = read(d, Size(1000, 500));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(child(root, 0)->getChildCount(), 0u);
    Node* refused = owner->members.at("stray");
    // The owner's map holds a plain pointer, so this reference is what keeps the node valid while
    // show() and advance() run frames. It is given back at the end of the test.
    refused->retain();
    show(root);
    managerOf(root)->runTimeline(0, 0.0f);
    // Past the second keyframe at 0.5 s, where a track still attached would have brought x to 90.
    // An x of 0 shows that even the first keyframe, 10, was not applied.
    advance(0.6f);
    EXPECT_EQ(refused->getPosition().x, 0.0f);
    EXPECT_EQ(refused->numberOfRunningActions(), 0u);
    refused->release();
}

} // namespace
