#pragma once

#include "engine/core/base/Object.h"
#include "engine/core/containers/ObjectArray.h"
#include "engine/core/runtime/Timer.h"

#include <cstdint>
#include <list>
#include <unordered_map>

namespace engine {

// Calls things in time. Per-frame updates call a target's Object::update once per
// tick in the order of their priority (lower first; equal priorities in the order
// they were scheduled). Selector timers call a member function of their target after
// an interval and an optional delay, a number of times or forever; different
// targets' timers fire in the order the targets were first registered.
//
// Everything may be scheduled and unscheduled from inside the tick's own callbacks:
// removals that would free something still in use are deferred to the point where
// the tick is done with it.
class Scheduler : public Object {
public:
    Scheduler();
    ~Scheduler() override;

    // Adds a timer, or, when the target already has one with this selector, only sets
    // its interval. Use Timer::kRepeatForever for a timer that never runs out.
    void scheduleSelector(ScheduleSelector selector, Object* target, float interval, uint32_t repeat,
                          float delay, bool paused);
    void unscheduleSelector(ScheduleSelector selector, Object* target);
    // Adds the target's per-frame update, or, when it has one already, sets its
    // paused flag and revives it if it was being removed (keeping its priority).
    void scheduleUpdateForTarget(Object* target, int32_t priority, bool paused);
    void unscheduleUpdateForTarget(Object* target);
    void unscheduleAllForTarget(Object* target);
    // Removes every timer, and the per-frame updates whose priority is at least the minimum.
    void unscheduleAllWithMinPriority(int32_t minPriority);
    void unscheduleAll();
    void pauseTarget(Object* target);
    void resumeTarget(Object* target);

    // One tick: the per-frame updates by priority, then the timers.
    void update(float dt) override;

    float getTimeScale() const { return m_timeScale; }
    void setTimeScale(float timeScale) { m_timeScale = timeScale; }

private:
    friend class Timer;

    struct UpdateEntry {
        Object* target; // retained
        int32_t priority;
        bool paused;
        bool markedForDeletion;
    };
    using UpdateList = std::list<UpdateEntry>;
    struct UpdateRegistration {
        UpdateList* list;
        UpdateList::iterator entry;
    };

    struct TimerElement {
        objectArray* timers; // retains its timers
        Object* target;      // retained
        int32_t timerIndex;  // the timer the tick is at; -1 after removing timer 0 under it
        Timer* currentTimer;
        bool currentTimerSalvaged; // removed while firing: holds one extra reference
        bool paused;
    };
    using TimerElements = std::list<TimerElement>;

    // A timer whose repeats are used up removes exactly itself.
    void removeTimer(Timer* timer);
    void removeTimerAt(TimerElements::iterator element, uint32_t index);
    void removeAllTimers(TimerElements::iterator element);
    void freeTimerElement(TimerElements::iterator element);
    void markForDeletion(UpdateEntry& entry);
    void removeMarkedUpdates();

    float m_timeScale = 1.0f;
    UpdateList m_negativeUpdates;
    UpdateList m_zeroUpdates;
    UpdateList m_positiveUpdates;
    std::unordered_map<Object*, UpdateRegistration> m_updates;
    uint32_t m_markedCount = 0; // update entries marked for deletion

    TimerElements m_timerElements; // in order of first registration
    std::unordered_map<Object*, TimerElements::iterator> m_timerElementOf;
    TimerElement* m_currentTarget = nullptr;
    bool m_currentTargetSalvaged = false;
    bool m_updateLocked = false;
    // Where the tick's walk and a removal sweep go on; moved on when that element is freed.
    TimerElements::iterator m_nextElement;
    TimerElements::iterator m_sweepNext;
};

} // namespace engine
