#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>

namespace engine {
class Node;
}

// The editor tutorial's progress: a run of steps from 0 (not started) through 1 to 12 (in progress)
// to 13 (completed). The step only grows. Each step may keep hint nodes (shown by the tutorial
// overlay, not owned) and a progress value that the editor adds to while the player works on it.
//
// Steps left by a measure or per frame:
// - 3 and 5 when no object is being dragged out of the catalogue;
// - 4 when the squared moves (m²) exceed 0.3, 6 when the turns (radians) exceed 2.0;
// - 8 when the selection is empty;
// - 10 after 5 s in the step (test play).
// The others are left through actionDone or advanceTo by the screens that see the action.
class EditorTutorialState {
public:
    static constexpr int32_t kCompleted = 13;
    static constexpr float kMoveGoal = 0.3f;
    static constexpr float kTurnGoal = 2.0f;
    static constexpr float kTestPlaySeconds = 5.0f;

    // What the per-frame rules ask of the editor, and what a step change tells it.
    struct Context {
        std::function<bool()> draggingFromCatalogue;
        std::function<bool()> selectionEmpty;
        std::function<void()> stepReached;
    };

    explicit EditorTutorialState(Context context) : m_context(std::move(context)) {}
    ~EditorTutorialState() = default;
    EditorTutorialState(const EditorTutorialState&) = delete;
    EditorTutorialState& operator=(const EditorTutorialState&) = delete;

    // Step 1 with every hint removed and every progress value 0; the step-reached notice runs.
    void start();
    // The action of step n was done: from step n or below (the tutorial running), step n + 1.
    void actionDone(int32_t n);
    // To step x, only while the tutorial runs and has not passed x - 1.
    void advanceTo(int32_t x);
    // From one of the steps `from` (the editor's mode changes: test play starts at 8 or 9, ends at
    // 10 or 11), step `to`.
    void moveFrom(std::initializer_list<int32_t> from, int32_t to);
    void addHintNode(int32_t step, engine::Node* node);
    // Nothing once completed; otherwise the step timer grows and the per-frame rules apply.
    void update(float dt);
    void clearAllHints();
    void resetProgressValues();
    // Removes the step's hint nodes from their parents and forgets them.
    void clearStepHints(int32_t step);
    void addProgress(int32_t step, float amount) { m_progress[step] += amount; }

    int32_t step() const { return m_step; }
    float progress(int32_t step) const;
    float stepTimer() const { return m_stepTimer; }
    const std::map<int32_t, std::set<engine::Node*>>& hintNodes() const { return m_hints; }

private:
    // A change of step from the current one: the timer restarts, the old step's hints and progress go,
    // and the step-reached notice runs.
    void changeStep(int32_t next);

    Context m_context;
    int32_t m_step = 0;
    std::map<int32_t, std::set<engine::Node*>> m_hints;
    std::map<int32_t, float> m_progress;
    float m_stepTimer = 0.0f;
};
