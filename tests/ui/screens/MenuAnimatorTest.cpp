/*
 * Drives the menu slide animation by hand, step by step, and checks where a node stands, what
 * progress each step returns and when the callbacks come. A node is registered at its home place
 * with an offset, and the animator moves it between home and home plus offset. An animation runs
 * for a quarter of a second, and the returned progress is four times its time. The last test adds
 * particles that copy the place of an animated node.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/scene/particles/ParticleSystemQuad.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/screens/MenuParticleList.h"

#include <vector>

using namespace engine;
using namespace engine::ui;

namespace {

void expectAt(const Node* node, float x, float y) {
    EXPECT_FLOAT_EQ(node->getPosition().x, x);
    EXPECT_FLOAT_EQ(node->getPosition().y, y);
}

// Keeps the directions in the order they were reported: 0 for an in, 1 for an out.
class RecordingAnimator : public MenuAnimator {
public:
    void onMenuAnimationFinished(int direction) override { finished.push_back(direction); }
    void onMenuAnimationStarted(int direction) override { started.push_back(direction); }
    std::vector<int> finished;
    std::vector<int> started;
};

// One node at home (10, 20), registered with the offset (0, 800).
class MenuAnimatorTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        node = Node::create();
        node->retain();
        node->setPosition(Point(10, 20));
        // Counted before registering, so that the reference the animator takes shows up as one
        // more.
        references = node->retainCount();
        animator.addAnimatedNode(node, 0.0f, 800.0f);
    }
    void TearDown() override {
        // Gives up the fixture's own reference only; the animator took another when the node was
        // registered.
        node->release();
        SceneGraphTest::TearDown();
    }

    static constexpr float kFrame = 1.0f / 60.0f;
    Node* node = nullptr;
    uint32_t references = 0;
    RecordingAnimator animator;
};

TEST_F(MenuAnimatorTest, RegisteringDisplacesAndIdleStepsMoveNothing) {
    expectAt(node, 10, 820);
    EXPECT_EQ(node->retainCount(), references + 1);
    // Neither home nor displaced: an idle step that wrote positions would move the node away from
    // here.
    node->setPosition(Point(5, 5));
    EXPECT_FLOAT_EQ(animator.stepMenuAnimation(kFrame), 0.0f);
    expectAt(node, 5, 5);
    EXPECT_TRUE(animator.finished.empty());
}

TEST_F(MenuAnimatorTest, InAnimationStartsDisplacedAndEndsHomeWithTheCallback) {
    animator.startMenuAnimation(0.0f, MenuAnimator::kIn);
    EXPECT_EQ(animator.started, std::vector<int>{0});
    // A step of no time leaves the progress at 0 and the node still out at 20 + 800.
    EXPECT_FLOAT_EQ(animator.stepMenuAnimation(0.0f), 0.0f);
    expectAt(node, 10, 820);
    float progress = 0.0f;
    int steps = 0;
    // About 15 frames make the quarter second; the limit of 100 only keeps a missing callback from
    // looping for ever.
    while (animator.finished.empty() && steps < 100) {
        progress = animator.stepMenuAnimation(kFrame);
        ++steps;
    }
    EXPECT_EQ(animator.finished, std::vector<int>{0});
    EXPECT_FLOAT_EQ(progress, 1.0f);
    expectAt(node, 10, 20);
    EXPECT_EQ(animator.menuAnimationDirection(), MenuAnimator::kIdle);
    // Idle after an in: 4 × 0.25.
    EXPECT_FLOAT_EQ(animator.stepMenuAnimation(kFrame), 1.0f);
}

TEST_F(MenuAnimatorTest, OutAnimationIsDisplacedWithinATenthAndCallsBackAtAQuarter) {
    // A start at 1.0 is already past the end, so a single step brings the node home. Its finish is
    // the first entry of the list, and the out's is the second.
    animator.startMenuAnimation(1.0f, MenuAnimator::kIn);
    animator.stepMenuAnimation(kFrame);
    expectAt(node, 10, 20);
    animator.startMenuAnimation(0.0f, MenuAnimator::kOut);
    float time = 0.0f;
    bool displacedInTime = false;
    while (animator.finished.size() < 2) {
        const float before = time;
        animator.stepMenuAnimation(kFrame);
        time += kFrame;
        // The place is reached well before the callback: a step begun no later than 0.1 s must
        // already leave the node at 820.
        if (before <= 0.1f + 1e-4f && node->getPosition().y == 820.0f)
            displacedInTime = true;
        if (animator.finished.size() == 2) {
            // The callback comes in a step that begins with the quarter second used up, not in the
            // one that reaches it. With 15 frames making 0.25 s that is about the 16th; the small
            // tolerance absorbs the rounding of the summed frames.
            EXPECT_GE(before + 1e-5f, 0.25f);
            EXPECT_LT(before - kFrame, 0.25f);
        }
        ASSERT_LT(time, 1.0f);
    }
    EXPECT_TRUE(displacedInTime);
    EXPECT_EQ(animator.finished, (std::vector<int>{0, 1}));
    EXPECT_FLOAT_EQ(animator.stepMenuAnimation(kFrame), 0.0f);
    EXPECT_FLOAT_EQ(animator.stepMenuAnimation(kFrame), 0.0f);
}

TEST_F(MenuAnimatorTest, TwoInStartsInARowMoveTheNodesOut) {
    animator.startMenuAnimation(0.0f, MenuAnimator::kIn);
    // The second start, made before any step, turns the movement round: the node ends at 820
    // instead of its home at 20.
    animator.startMenuAnimation(0.0f, MenuAnimator::kIn);
    for (int i = 0; i < 30 && animator.finished.empty(); ++i)
        animator.stepMenuAnimation(kFrame);
    expectAt(node, 10, 820);
}

TEST_F(MenuAnimatorTest, AStartFromTheCallbackIsOverridden) {
    class Restarting : public MenuAnimator {
    public:
        // The animator goes idle after the callback returns, which undoes the direction set here
        // but keeps the time of 0. A follow-up animation therefore has to be started after the
        // step, not from inside it.
        void onMenuAnimationFinished(int) override { startMenuAnimation(0.0f, kOut); }
    } restarting;
    Node* other = Node::create();
    restarting.addAnimatedNode(other, 100.0f, 0.0f);
    restarting.startMenuAnimation(1.0f, MenuAnimator::kIn);
    // The callback's start is an out: the animator ends idle at time 0.
    EXPECT_FLOAT_EQ(restarting.stepMenuAnimation(kFrame), 0.0f);
    EXPECT_EQ(restarting.menuAnimationDirection(), MenuAnimator::kIdle);
}

// Particles glued to an animated node follow it when asked.
TEST_F(MenuAnimatorTest, ParticlesFollowTheirAnchors) {
    auto* particles = new ParticleSystemQuad();
    ASSERT_TRUE(particles->initWithTotalParticles(4));
    particles->autorelease();
    MenuParticleList list;
    list.add(particles, node);
    EXPECT_TRUE(list.containsAnchor(node));
    // Only the anchors are searched, not the particles themselves.
    EXPECT_FALSE(list.containsAnchor(particles));
    animator.startMenuAnimation(1.0f, MenuAnimator::kIn);
    animator.stepMenuAnimation(kFrame);
    // Must come after the animator's step, since it takes the anchor's place as it is at the call.
    list.followAnchors();
    expectAt(particles, 10, 20);
    list.clear();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_FALSE(list.containsAnchor(node));
}

} // namespace
