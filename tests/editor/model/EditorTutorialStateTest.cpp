// The editor tutorial's steps: what leaves each step, the advance rule and what a change of step
// clears.
#include "editor/model/EditorTutorialState.h"
#include "engine/scene/node/Node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The callbacks capture the fixture and read its fields at the moment they are called, so a test
// steers the tutorial by assigning dragging or selectionEmpty between frames and finds the
// announced steps in reached.
class TutorialStateTest : public ::testing::Test {
protected:
    TutorialStateTest() {
        EditorTutorialState::Context context;
        context.draggingFromCatalogue = [this] { return dragging; };
        context.selectionEmpty = [this] { return selectionEmpty; };
        // The step is read back from the state, so the list holds the step after the change:
        // moving from 4 to 5 records 5.
        context.stepReached = [this] { reached.push_back(state->step()); };
        state = std::make_unique<EditorTutorialState>(std::move(context));
    }
    // The tutorial at the step, the notices so far forgotten.
    void at(int32_t step) {
        // Starting gives step 1 and each action n lifts it by one, so at(4) reports actions 1, 2
        // and 3. No frame runs here, so the goals of the steps passed need not be met.
        state->start();
        for (int32_t n = 1; n < step; ++n) {
            state->actionDone(n);
        }
        // Cleared last, because the start and the actions above can add notices of their own.
        reached.clear();
    }
    // Frames of 1/60 s.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            state->update(1.0f / 60.0f);
        }
    }

    // With these two defaults steps 3 and 8 hold until a test changes them.
    bool dragging = true;
    bool selectionEmpty = false;
    std::vector<int32_t> reached;
    // Declared last and therefore destroyed first, while the fields its callbacks refer to still
    // exist.
    std::unique_ptr<EditorTutorialState> state;
};

// The limits are exclusive: exactly 0.3 or 2 stays, slightly more leaves. Step 10 is tried at 299
// frames (about 4.98 s) and 301 (about 5.02 s), so rounding in the summed frame times does not
// decide the result.
TEST_F(TutorialStateTest, MeasuredStepsEndPastTheirGoals) {
    struct Case {
        const char* name;
        int32_t step;
        float progress; // added once before the frame
        bool dragging;
        bool selectionEmpty;
        int framesRun;
        int32_t after;
    } cases[] = {
        {"3: an object still dragged out", 3, 0.0f, true, false, 5, 3},
        {"3: nothing dragged", 3, 0.0f, false, false, 1, 4},
        {"4: moves of exactly 0.3 m²", 4, 0.3f, false, false, 1, 4},
        {"4: moves past 0.3 m²", 4, 0.31f, false, false, 1, 5},
        {"5: nothing dragged", 5, 0.0f, false, false, 1, 6},
        {"6: turns of exactly 2 rad", 6, 2.0f, false, false, 1, 6},
        {"6: turns past 2 rad", 6, 2.01f, false, false, 1, 7},
        {"7: only the property panel leaves it", 7, 9.0f, false, true, 5, 7},
        {"8: something selected", 8, 0.0f, false, false, 5, 8},
        {"8: the selection empty", 8, 0.0f, false, true, 1, 9},
        {"10: under 5 s", 10, 0.0f, false, true, 299, 10},
        {"10: 5 s", 10, 0.0f, false, true, 301, 11},
        {"11: time alone does not end it", 11, 0.0f, false, true, 600, 11},
    };
    for (const Case& c : cases) {
        // Must come before the progress is added: the start inside it clears what the previous
        // case left in the shared state.
        at(c.step);
        dragging = c.dragging;
        selectionEmpty = c.selectionEmpty;
        state->addProgress(c.step, c.progress);
        frames(c.framesRun);
        EXPECT_EQ(state->step(), c.after) << c.name;
    }
}

TEST_F(TutorialStateTest, StepsOnlyGrowAndOnlyWhileTheTutorialRuns) {
    struct Case {
        const char* name;
        int32_t step;
        // An action n leads to step n + 1, while an advance names the step to arrive at: action 6
        // gives 7, advanceTo(12) gives 12.
        int32_t action; // actionDone(action), or with `advance` advanceTo(action)
        bool advance;
        int32_t after;
    } cases[] = {
        {"an action before the start", 0, 5, false, 0},
        {"an advance before the start", 0, 2, true, 0},
        {"the step's own action", 2, 2, false, 3},
        {"a later step's action jumps past it", 2, 6, false, 7},
        {"an earlier step's action", 5, 3, false, 5},
        {"advance to the next step", 9, 10, true, 10},
        {"advance past several steps", 8, 12, true, 12},
        {"advance to the current step", 10, 10, true, 10},
        {"advance backwards", 10, 9, true, 10},
        {"the last action completes", 12, 12, false, 13},
    };
    for (const Case& c : cases) {
        state = std::make_unique<EditorTutorialState>(EditorTutorialState::Context{});
        // at(0) would still start the tutorial and land on step 1, so the cases before the start
        // skip it.
        if (c.step > 0) {
            at(c.step);
        }
        if (c.advance) {
            state->advanceTo(c.action);
        } else {
            state->actionDone(c.action);
        }
        EXPECT_EQ(state->step(), c.after) << c.name;
    }
}

TEST_F(TutorialStateTest, AChangeOfStepClearsTheOldStepOnly) {
    at(4);
    engine::Node* parent = engine::Node::create();
    parent->retain();
    engine::Node* hint = engine::Node::create();
    engine::Node* laterHint = engine::Node::create();
    parent->addChild(hint);
    parent->addChild(laterHint);
    state->addHintNode(4, hint);
    state->addHintNode(6, laterHint);
    // 0.2 stays under step 4's limit of 0.3, so the 30 frames below add up to 0.5 s on the timer
    // without a change of step.
    state->addProgress(4, 0.2f);
    state->addProgress(6, 0.5f);
    dragging = false;
    frames(30);
    EXPECT_EQ(state->step(), 4);
    EXPECT_NEAR(state->stepTimer(), 0.5f, 1e-4f);
    // The total is now 0.4, past 0.3, and the next frame makes the change.
    state->addProgress(4, 0.2f);
    frames(1);
    EXPECT_EQ(state->step(), 5);
    EXPECT_EQ(reached, std::vector<int32_t>{5}) << "one notice per change";
    // The frame that changes the step leaves nothing on the new step's timer, not even its own
    // 1/60 s.
    EXPECT_FLOAT_EQ(state->stepTimer(), 0.0f);
    EXPECT_FLOAT_EQ(state->progress(4), 0.0f);
    EXPECT_FLOAT_EQ(state->progress(6), 0.5f);
    EXPECT_EQ(hint->getParent(), nullptr) << "the old step's hints leave their parent";
    EXPECT_EQ(laterHint->getParent(), parent);
    EXPECT_EQ(state->hintNodes().count(4), 0u);

    // The same step again changes nothing and tells nobody.
    state->moveFrom({5}, 5);
    EXPECT_EQ(reached.size(), 1u);
    // Step 5 is not among the listed steps 8 and 9, so the move is ignored.
    state->moveFrom({8, 9}, 10);
    EXPECT_EQ(state->step(), 5) << "test play from another step";

    // A restart is the one way back to a lower step here, and unlike a change of step it also
    // drops what was stored for step 6.
    state->start();
    EXPECT_EQ(state->step(), 1);
    EXPECT_EQ(laterHint->getParent(), nullptr) << "the start clears every hint";
    EXPECT_FLOAT_EQ(state->progress(6), 0.0f);
    parent->release();
}

TEST_F(TutorialStateTest, CompletedTutorialsStandStill) {
    at(12);
    state->actionDone(12);
    ASSERT_EQ(state->step(), EditorTutorialState::kCompleted);
    // Ten seconds of frames, twice what step 10 needs, must neither run the timer nor add a notice
    // after 13.
    frames(600);
    EXPECT_FLOAT_EQ(state->stepTimer(), 0.0f);
    EXPECT_EQ(reached, std::vector<int32_t>{13});
}

} // namespace
