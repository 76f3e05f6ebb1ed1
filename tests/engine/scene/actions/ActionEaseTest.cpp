/*
 * Wraps a Probe in each easing action and checks the progress that reaches the Probe against known
 * values. Progress goes in through update() or step() on the wrapper, is bent by its curve and
 * lands in the Probe's last field. The fixture opens a pool before each test and pops it
 * afterwards, so objects from create() need no release, while those from makeCopy() belong to the
 * caller and are released by hand. One table of curves drives both the value test and the copy
 * test; the other tests cover overshoot, start and stop, rates, periods and reversal.
 */
#include "engine/scene/actions/ActionEase.h"

#include "engine/core/base/PoolManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

using namespace engine;

namespace {

// An interval action that notes the progress it is handed and its start and stop.
class Probe : public IntervalAction {
public:
    // The returned probe is autoreleased, so it needs an open pool and lives on after the pop only
    // if something else retains it.
    static Probe* create(float duration, bool reversible = true) {
        auto* probe = new Probe();
        probe->initWithDuration(duration);
        probe->reversible = reversible;
        probe->autorelease();
        return probe;
    }

    // Ignores the caller's copy target and makes a new Probe, which the base class then fills
    // through a local CopyTarget. The caller owns the result. Counters, last and reversedFrom
    // start fresh in the copy.
    Object* makeCopy(CopyTarget*) override {
        auto* copy = new Probe();
        CopyTarget target{copy};
        IntervalAction::makeCopy(&target);
        copy->reversible = reversible;
        return copy;
    }
    void startWithTarget(Object* target) override {
        IntervalAction::startWithTarget(target);
        ++starts;
    }
    void stop() override {
        IntervalAction::stop();
        ++stops;
    }
    // Stores the value unclamped, so a curve that leaves the range 0 to 1 shows up as it is.
    void update(float t) override {
        last = t;
        ++updates;
    }
    // Gives null when the probe was made irreversible. Otherwise the result is a new probe of the
    // same length that points back to this one, which lets a test prove where a reversed wrapper
    // got its inner action.
    TimedAction* reverse() override {
        if (!reversible)
            return nullptr;
        Probe* reversed = create(m_duration);
        reversed->reversedFrom = this;
        return reversed;
    }

    // Starts far outside the range of the curves, so a wrapper that passes nothing on cannot match
    // an expected value.
    float last = -100.0f;
    int updates = 0;
    int starts = 0;
    int stops = 0;
    bool reversible = true;
    // A plain pointer that holds no reference; it is good only while the source probe is alive.
    Probe* reversedFrom = nullptr;
};

class ActionEaseTest : public ::testing::Test {
protected:
    void SetUp() override { PoolManager::instance()->push(); }
    void TearDown() override { PoolManager::instance()->pop(); }

    // Held by value, so it is destroyed with the fixture, after TearDown has popped the pool.
    Object target;
};

struct Curve {
    const char* name;
    // Builds a new wrapper around the given inner action on each call, so no running state passes
    // between tests.
    std::function<EaseAction*(IntervalAction*)> make;
    float expected[5]; // at t = 0, .25, .5, .75, 1
};

// Expected values worked out independently in double precision.
const std::vector<Curve>& curves() {
    // Built once, on the first call, and shared by reference. The rows can be checked by hand:
    // EaseIn 2 at 0.25 is 0.25 squared, 0.0625, and EaseOut 2 is the square root, 0.5. An Out row
    // mirrors its In row as 1 - in(1 - t): EaseBackOut at 0.25 is 1 - 0.1825903 = 0.8174097.
    static const std::vector<Curve> table = {
        {"EaseAction", [](IntervalAction* a) { return EaseAction::create(a); }, {0, 0.25f, 0.5f, 0.75f, 1}},
        {"EaseIn 2", [](IntervalAction* a) { return EaseIn::create(a, 2); }, {0, 0.0625f, 0.25f, 0.5625f, 1}},
        {"EaseOut 2",
         [](IntervalAction* a) { return EaseOut::create(a, 2); },
         {0, 0.5f, 0.7071068f, 0.8660254f, 1}},
        {"EaseInOut 2",
         [](IntervalAction* a) { return EaseInOut::create(a, 2); },
         {0, 0.125f, 0.5f, 0.875f, 1}},
        {"EaseElasticIn 0.3",
         [](IntervalAction* a) { return EaseElasticIn::create(a, 0.3f); },
         {0, -0.005524272f, -0.015625f, 0.08838835f, 1}},
        {"EaseElasticOut 0.3",
         [](IntervalAction* a) { return EaseElasticOut::create(a, 0.3f); },
         {0, 0.9116117f, 1.015625f, 1.005524f, 1}},
        {"EaseElasticInOut 0.3",
         [](IntervalAction* a) { return EaseElasticInOut::create(a, 0.3f); },
         {0, -0.0078125f, 0.5f, 1.0078125f, 1}},
        {"EaseBounceIn",
         [](IntervalAction* a) { return EaseBounceIn::create(a); },
         {0, 0.02734375f, 0.234375f, 0.5273438f, 1}},
        {"EaseBounceOut",
         [](IntervalAction* a) { return EaseBounceOut::create(a); },
         {0, 0.4726562f, 0.765625f, 0.9726562f, 1}},
        {"EaseBounceInOut",
         [](IntervalAction* a) { return EaseBounceInOut::create(a); },
         {0, 0.1171875f, 0.5f, 0.8828125f, 1}},
        {"EaseBackIn",
         [](IntervalAction* a) { return EaseBackIn::create(a); },
         {0, -0.06413656f, -0.0876975f, 0.1825903f, 1}},
        {"EaseBackOut",
         [](IntervalAction* a) { return EaseBackOut::create(a); },
         {0, 0.8174097f, 1.087697f, 1.064137f, 1}},
        {"EaseBackInOut",
         [](IntervalAction* a) { return EaseBackInOut::create(a); },
         {0, -0.09968184f, 0.5f, 1.099682f, 1}},
    };
    return table;
}

TEST_F(ActionEaseTest, EveryCurveAtQuarterSteps) {
    // The order must match that of Curve::expected, since both are read with the same index.
    const float ts[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (const Curve& curve : curves()) {
        Probe* inner = Probe::create(2.0f);
        EaseAction* ease = curve.make(inner);
        // An assertion rather than an expectation, because the next line dereferences the pointer.
        ASSERT_NE(ease, nullptr) << curve.name;
        ease->startWithTarget(&target);
        for (int i = 0; i < 5; ++i) {
            ease->update(ts[i]);
            // The table holds values rounded to about seven digits, so these comparisons need a
            // small tolerance.
            EXPECT_NEAR(inner->last, curve.expected[i], 2e-6f) << curve.name << " at t = " << ts[i];
        }
        // The ends are exact for every curve.
        ease->update(0.0f);
        // Going back to 0 after the pass has reached 1 also shows that the result does not depend
        // on the progress given before.
        EXPECT_EQ(inner->last, 0.0f) << curve.name;
        ease->update(1.0f);
        EXPECT_EQ(inner->last, 1.0f) << curve.name;
    }
}

TEST_F(ActionEaseTest, BounceOutHitsItsExactValues) {
    Probe* inner = Probe::create(1.0f);
    EaseBounceOut* ease = EaseBounceOut::create(inner);
    ease->update(0.5f);
    // 0.765625 is 49/64, which a float holds exactly, so no tolerance is needed. The wrapper was
    // not started first: update() alone is enough to reach the inner action.
    EXPECT_EQ(inner->last, 0.765625f);
    ease->update(1.0f);
    EXPECT_EQ(inner->last, 1.0f);
}

TEST_F(ActionEaseTest, BackEasesOvershoot) {
    Probe* innerIn = Probe::create(1.0f);
    Probe* innerOut = Probe::create(1.0f);
    EaseBackIn* in = EaseBackIn::create(innerIn);
    EaseBackOut* out = EaseBackOut::create(innerOut);
    // The extremes start on the wrong side of what is sought, and the positions start outside 0 to
    // 1, so a curve that was never recorded fails the checks below.
    float minimum = 1.0f, minimumAt = -1.0f, maximum = 0.0f, maximumAt = -1.0f;
    for (int i = 0; i <= 1000; ++i) {
        // Dividing the counter avoids the error that adding 0.001 repeatedly would build up, and
        // makes the last t exactly 1.
        const float t = static_cast<float>(i) / 1000.0f;
        in->update(t);
        out->update(t);
        if (innerIn->last < minimum) {
            minimum = innerIn->last;
            minimumAt = t;
        }
        if (innerOut->last > maximum) {
            maximum = innerOut->last;
            maximumAt = t;
        }
    }
    EXPECT_NEAR(minimum, -0.09998f, 1e-4f);
    // The tolerance is two scan steps. The two curves mirror each other: the low point at 0.42
    // matches the high point at 1 - 0.42 = 0.58, and -0.09998 matches 1.09998.
    EXPECT_NEAR(minimumAt, 0.42f, 0.002f);
    EXPECT_NEAR(maximum, 1.09998f, 1e-4f);
    EXPECT_NEAR(maximumAt, 0.58f, 0.002f);
}

TEST_F(ActionEaseTest, WrapperStepsOverTheInnerDurationAndStartsAndStopsItsInner) {
    Probe* inner = Probe::create(2.0f);
    EaseIn* ease = EaseIn::create(inner, 2.0f);
    EXPECT_EQ(ease->getDuration(), 2.0f);
    EXPECT_EQ(ease->getInnerAction(), inner);

    ease->startWithTarget(&target);
    EXPECT_EQ(inner->starts, 1);
    EXPECT_EQ(inner->getTarget(), &target);
    ease->step(0.7f); // the first step does not count its time
    EXPECT_EQ(inner->last, 0.0f);
    ease->step(1.0f);
    // Only this step counts: 1.0 of 2.0 seconds is progress 0.5, and squared that is 0.25. Had the
    // first 0.7 counted, the result would be 0.85 squared, 0.7225.
    EXPECT_EQ(inner->last, 0.25f);
    EXPECT_FALSE(ease->isDone());
    ease->step(5.0f); // clamped
    EXPECT_EQ(inner->last, 1.0f);
    EXPECT_TRUE(ease->isDone());

    // Stopping the wrapper must reach the inner action too, and both let go of their target.
    ease->stop();
    EXPECT_EQ(inner->stops, 1);
    EXPECT_EQ(inner->getTarget(), nullptr);
    EXPECT_EQ(ease->getTarget(), nullptr);
}

TEST_F(ActionEaseTest, ZeroDurationInnerGivesTheMinimumDuration) {
    EaseAction* ease = EaseAction::create(Probe::create(0.0f));
    EXPECT_EQ(ease->getDuration(), IntervalAction::kMinimumDuration);
    // Without an inner action there is nothing to wrap, so create() returns null and callers must
    // check for it.
    EXPECT_EQ(EaseAction::create(nullptr), nullptr);
}

TEST_F(ActionEaseTest, ElasticInOutReplacesPeriodZeroAndItsCopyKeepsIt) {
    Probe* inner = Probe::create(1.0f);
    EaseElasticInOut* ease = EaseElasticInOut::create(inner, 0.0f);
    EXPECT_EQ(ease->getPeriod(), 0.0f); // no default at creation
    // The end point has to be tried before 0.25, because the first update between the ends changes
    // the stored period for good.
    ease->update(1.0f);
    EXPECT_EQ(ease->getPeriod(), 0.0f); // the ends pass through unchanged
    ease->update(0.25f);
    // This is the float just above 0.45f, so writing 0.45f here would fail the exact comparison.
    EXPECT_EQ(ease->getPeriod(), 0.45000002f);
    EXPECT_TRUE(std::isfinite(inner->last));

    // Copied after the replacement, so the copy takes the new period and not the 0 given at
    // creation.
    auto* copy = static_cast<EaseElasticInOut*>(ease->makeCopy(nullptr));
    EXPECT_EQ(copy->getPeriod(), 0.45000002f);
    copy->release();
}

TEST_F(ActionEaseTest, CopiesHaveNoTagAndOwnACopyOfTheInnerAction) {
    for (const Curve& curve : curves()) {
        Probe* inner = Probe::create(1.5f);
        EaseAction* ease = curve.make(inner);
        // Set only to show that the copy drops it. A plain TimedAction differs: its copy keeps the
        // tag.
        ease->setTag(7);
        auto* copy = static_cast<EaseAction*>(ease->makeCopy(nullptr));
        // Dereferencing makes typeid report the dynamic type, so a copy made as a base class would
        // be caught.
        EXPECT_EQ(typeid(*copy), typeid(*ease)) << curve.name;
        EXPECT_EQ(copy->getTag(), Action::kNoTag) << curve.name;
        EXPECT_EQ(copy->getDuration(), 1.5f) << curve.name;
        ASSERT_NE(copy->getInnerAction(), nullptr) << curve.name;
        EXPECT_NE(copy->getInnerAction(), inner) << curve.name;
        EXPECT_EQ(copy->getInnerAction()->getDuration(), 1.5f) << curve.name;

        // The copy runs its own curve on its own inner action.
        auto* copiedInner = static_cast<Probe*>(copy->getInnerAction());
        // The two wrappers write to different probes, so equal values mean that the copy took over
        // the curve together with its rate or period.
        copy->update(0.25f);
        ease->update(0.25f);
        EXPECT_EQ(copiedInner->last, inner->last) << curve.name;
        copy->release();
    }
}

TEST_F(ActionEaseTest, CopyIntoAGivenObjectCarriesRateAndPeriod) {
    EaseIn* source = EaseIn::create(Probe::create(1.0f), 3.0f);
    // Made without create(), so it has no rate or inner action of its own to rely on. makeCopy()
    // fills this object and returns the same pointer, which is why a single release is enough.
    auto* into = new EaseIn();
    CopyTarget target{into};
    EXPECT_EQ(source->makeCopy(&target), into);
    EXPECT_EQ(into->getRate(), 3.0f);
    EXPECT_EQ(into->getDuration(), 1.0f);
    into->release();

    EaseElasticOut* elastic = EaseElasticOut::create(Probe::create(1.0f), 0.4f);
    auto* elasticCopy = static_cast<EaseElasticOut*>(elastic->makeCopy(nullptr));
    EXPECT_EQ(elasticCopy->getPeriod(), 0.4f);
    elasticCopy->release();
}

TEST_F(ActionEaseTest, ReversesWrapTheInnerReverse) {
    struct Case {
        const char* name;
        EaseAction* ease;
        // A reference, because type_info cannot be copied; the objects that typeid refers to last
        // until the program ends.
        const std::type_info& reversedType;
    };
    // All the wrappers can share one inner action because they are only reversed, not started or
    // updated.
    Probe* inner = Probe::create(1.0f);
    const Case cases[] = {
        {"EaseAction", EaseAction::create(inner), typeid(EaseAction)},
        {"EaseIn", EaseIn::create(inner, 2.0f), typeid(EaseIn)},
        {"EaseOut", EaseOut::create(inner, 2.0f), typeid(EaseOut)},
        {"EaseInOut", EaseInOut::create(inner, 2.0f), typeid(EaseInOut)},
        {"EaseElasticIn", EaseElasticIn::create(inner, 0.3f), typeid(EaseElasticOut)},
        {"EaseElasticOut", EaseElasticOut::create(inner, 0.3f), typeid(EaseElasticIn)},
        {"EaseElasticInOut", EaseElasticInOut::create(inner, 0.3f), typeid(EaseElasticInOut)},
        {"EaseBounceIn", EaseBounceIn::create(inner), typeid(EaseBounceOut)},
        {"EaseBounceOut", EaseBounceOut::create(inner), typeid(EaseBounceIn)},
        {"EaseBounceInOut", EaseBounceInOut::create(inner), typeid(EaseBounceInOut)},
        {"EaseBackIn", EaseBackIn::create(inner), typeid(EaseBackOut)},
        {"EaseBackOut", EaseBackOut::create(inner), typeid(EaseBackIn)},
        {"EaseBackInOut", EaseBackInOut::create(inner), typeid(EaseBackInOut)},
    };
    for (const Case& c : cases) {
        auto* reversed = static_cast<EaseAction*>(c.ease->reverse());
        ASSERT_NE(reversed, nullptr) << c.name;
        EXPECT_EQ(typeid(*reversed), c.reversedType) << c.name;
        // Proves that the new wrapper holds the result of inner->reverse() and not inner itself.
        EXPECT_EQ(static_cast<Probe*>(reversed->getInnerAction())->reversedFrom, inner) << c.name;
    }

    // EaseIn and EaseOut reverse to the reciprocal rate, 2 to 0.5 and 4 to 0.25, while EaseInOut
    // keeps its rate.
    auto* rateReverse = static_cast<EaseIn*>(EaseIn::create(inner, 2.0f)->reverse());
    EXPECT_EQ(rateReverse->getRate(), 0.5f);
    auto* outReverse = static_cast<EaseOut*>(EaseOut::create(inner, 4.0f)->reverse());
    EXPECT_EQ(outReverse->getRate(), 0.25f);
    auto* inOutReverse = static_cast<EaseInOut*>(EaseInOut::create(inner, 2.0f)->reverse());
    EXPECT_EQ(inOutReverse->getRate(), 2.0f);
    // Reversing EaseElasticIn gives an EaseElasticOut, so the cast goes to their common base,
    // which is enough to read the period.
    auto* elasticReverse = static_cast<EaseElastic*>(EaseElasticIn::create(inner, 0.6f)->reverse());
    EXPECT_EQ(elasticReverse->getPeriod(), 0.6f);
}

TEST_F(ActionEaseTest, InnerWithoutReverseGivesNoReverse) {
    Probe* inner = Probe::create(1.0f, false);
    // A null from the inner reverse must come back as null instead of being wrapped, here for a
    // curve without a rate and for one with a rate.
    EXPECT_EQ(EaseBackIn::create(inner)->reverse(), nullptr);
    EXPECT_EQ(EaseIn::create(inner, 2.0f)->reverse(), nullptr);
}

} // namespace
