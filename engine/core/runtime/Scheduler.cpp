/*
 * Runs per-frame updates and selector timers from one tick, whose callbacks may add or remove
 * either. Update entries sit in three lists by the sign of their priority, with a map from target
 * to entry; while the update lock is held, removals only mark entries, and the marked ones are
 * unlinked at the end. Timers are grouped per target in a list of elements; the one the tick is
 * working on is kept until its timers have run, and the walk positions step past an element that
 * is freed. Entries and elements each retain their target.
 */
#include "engine/core/runtime/Scheduler.h"

#include <algorithm>
#include <climits>

namespace engine {

// Both walk positions rest at the end when no walk is running, since freeTimerElement compares
// against them at any time; a list's end iterator stays valid through inserts and erases.
Scheduler::Scheduler() : m_nextElement(m_timerElements.end()), m_sweepNext(m_timerElements.end()) {}

Scheduler::~Scheduler() {
    unscheduleAll();
}

// ---- timers ----

void Scheduler::scheduleSelector(ScheduleSelector selector, Object* target, float interval, uint32_t repeat,
                                 float delay, bool paused) {
    if (!selector || !target)
        return;
    TimerElement* element;
    auto found = m_timerElementOf.find(target);
    if (found == m_timerElementOf.end()) {
        auto it = m_timerElements.insert(m_timerElements.end(),
                                         TimerElement{objectArrayNew(10), target, 0, nullptr, false, paused});
        m_timerElementOf.emplace(target, it);
        target->retain();
        element = &*it;
    } else {
        element = &*found->second;
        for (uint32_t i = 0; i < element->timers->count; ++i) {
            auto* timer = static_cast<Timer*>(element->timers->items[i]);
            if (timer->getSelector() == selector) {
                // Only the interval changes; repeat, delay and elapsed time stay.
                timer->setInterval(interval);
                return;
            }
        }
    }
    auto* timer = new Timer(this, target, selector, interval, repeat, delay);
    objectArrayAppend(element->timers, timer);
    timer->release();
}

void Scheduler::unscheduleSelector(ScheduleSelector selector, Object* target) {
    if (!selector || !target)
        return;
    auto found = m_timerElementOf.find(target);
    if (found == m_timerElementOf.end())
        return;
    objectArray* timers = found->second->timers;
    for (uint32_t i = 0; i < timers->count; ++i) {
        if (static_cast<Timer*>(timers->items[i])->getSelector() == selector) {
            removeTimerAt(found->second, i);
            return;
        }
    }
}

void Scheduler::removeTimer(Timer* timer) {
    auto found = m_timerElementOf.find(timer->getTarget());
    if (found == m_timerElementOf.end())
        return;
    // Looks for this very object, not its selector: if the callback has already unscheduled the
    // timer and scheduled the same selector again, nothing is found and the new timer stays.
    uint32_t index = objectArrayIndexOf(found->second->timers, timer);
    if (index != kNotFound)
        removeTimerAt(found->second, index);
}

void Scheduler::removeTimerAt(TimerElements::iterator it, uint32_t index) {
    TimerElement& element = *it;
    Object* timer = element.timers->items[index];
    if (timer == element.currentTimer && !element.currentTimerSalvaged) {
        // Still firing: the tick releases it once its callback has returned.
        timer->retain();
        element.currentTimerSalvaged = true;
    }
    // Later timers move down one place. With the tick at index 2, removing index 0 lowers
    // timerIndex to 1, and the loop's increment leads back to 2, where the former timer 3 now is.
    objectArrayRemoveAt(element.timers, index, true);
    // Keep the tick's position on the timer after the removed one.
    if (element.timerIndex >= static_cast<int32_t>(index))
        --element.timerIndex;
    if (element.timers->count == 0) {
        // The tick still reads this element after the callback, so it is only flagged here and
        // freed at the end of its turn.
        if (&element == m_currentTarget)
            m_currentTargetSalvaged = true;
        else
            freeTimerElement(it);
    }
}

void Scheduler::removeAllTimers(TimerElements::iterator it) {
    TimerElement& element = *it;
    if (element.currentTimer && !element.currentTimerSalvaged &&
        objectArrayContains(element.timers, element.currentTimer)) {
        element.currentTimer->retain();
        element.currentTimerSalvaged = true;
    }
    objectArrayRemoveAll(element.timers);
    if (&element == m_currentTarget)
        m_currentTargetSalvaged = true;
    else
        freeTimerElement(it);
}

void Scheduler::freeTimerElement(TimerElements::iterator it) {
    if (it == m_nextElement)
        ++m_nextElement;
    if (it == m_sweepNext)
        ++m_sweepNext;
    Object* target = it->target;
    objectArray* timers = it->timers;
    m_timerElementOf.erase(target);
    m_timerElements.erase(it);
    objectArrayFree(timers);
    // Last, when the element is gone: the target's destructor may call back in here.
    target->release();
}

// ---- per-frame updates ----

void Scheduler::scheduleUpdateForTarget(Object* target, int32_t priority, bool paused) {
    if (!target)
        return;
    auto found = m_updates.find(target);
    if (found != m_updates.end()) {
        UpdateEntry& entry = *found->second.entry;
        entry.paused = paused;
        // While the lock is held, an unscheduled entry is still in its list and in the map, so
        // clearing the mark is enough to keep it.
        if (entry.markedForDeletion) {
            entry.markedForDeletion = false;
            --m_markedCount;
        }
        return;
    }
    UpdateList* list = &m_zeroUpdates;
    auto place = m_zeroUpdates.end();
    if (priority != 0) {
        list = priority < 0 ? &m_negativeUpdates : &m_positiveUpdates;
        // Stops at the first larger priority, so equal ones keep their order: in 1, 3, 3, 7 a new
        // 3 goes before the 7.
        place = std::find_if(list->begin(), list->end(),
                             [priority](const UpdateEntry& entry) { return entry.priority > priority; });
    }
    auto entry = list->insert(place, UpdateEntry{target, priority, paused, false});
    m_updates.emplace(target, UpdateRegistration{list, entry});
    target->retain();
}

void Scheduler::unscheduleUpdateForTarget(Object* target) {
    if (!target)
        return;
    auto found = m_updates.find(target);
    if (found == m_updates.end())
        return;
    if (m_updateLocked) {
        markForDeletion(*found->second.entry);
        return;
    }
    if (found->second.entry->markedForDeletion)
        --m_markedCount;
    // The map node holds the list position, so the list entry goes first; the release comes last,
    // as it may destroy the target.
    found->second.list->erase(found->second.entry);
    m_updates.erase(found);
    target->release();
}

void Scheduler::markForDeletion(UpdateEntry& entry) {
    if (!entry.markedForDeletion) {
        entry.markedForDeletion = true;
        ++m_markedCount;
    }
}

void Scheduler::removeMarkedUpdates() {
    // Releasing a target may run a destructor that marks entries already passed, so
    // sweep until none is left. Callers hold the update lock, so nothing is unlinked
    // under the sweep.
    while (m_markedCount > 0) {
        for (UpdateList* list : {&m_negativeUpdates, &m_zeroUpdates, &m_positiveUpdates}) {
            for (auto it = list->begin(); it != list->end();) {
                if (!it->markedForDeletion) {
                    ++it;
                    continue;
                }
                Object* target = it->target;
                // The entry is unlinked and counted off before the release, so a destructor that
                // calls back finds no trace of its target.
                m_updates.erase(target);
                it = list->erase(it);
                --m_markedCount;
                target->release();
            }
        }
    }
}

// ---- both ----

void Scheduler::unscheduleAllForTarget(Object* target) {
    if (!target)
        return;
    auto found = m_timerElementOf.find(target);
    if (found != m_timerElementOf.end())
        removeAllTimers(found->second);
    // If the timers held the last reference, the target is gone by now, but then it has no update
    // entry and the pointer serves only as a lookup key.
    unscheduleUpdateForTarget(target);
}

void Scheduler::unscheduleAllWithMinPriority(int32_t minPriority) {
    // Timers have no priority: every target loses all of them.
    // A destructor run by a release may sweep again from inside this sweep; the inner
    // sweep empties everything, so the outer one ends with it.
    for (m_sweepNext = m_timerElements.begin(); m_sweepNext != m_timerElements.end();)
        removeAllTimers(m_sweepNext++);

    // Inside a tick or another sweep the lock is already held, and the marks are left to that
    // outer call. Otherwise it is taken here so that destructors run by the releases only mark.
    bool wasLocked = m_updateLocked;
    m_updateLocked = true;
    // With a minimum of 0 the negative list is left alone and the other two are marked throughout;
    // with 5 only positive entries of 5 and above go.
    if (minPriority < 0) {
        for (UpdateEntry& entry : m_negativeUpdates)
            if (entry.priority >= minPriority)
                markForDeletion(entry);
    }
    if (minPriority <= 0) {
        for (UpdateEntry& entry : m_zeroUpdates)
            markForDeletion(entry);
    }
    for (UpdateEntry& entry : m_positiveUpdates)
        if (entry.priority >= minPriority)
            markForDeletion(entry);
    if (!wasLocked) {
        removeMarkedUpdates();
        m_updateLocked = false;
    }
}

void Scheduler::unscheduleAll() {
    unscheduleAllWithMinPriority(INT32_MIN);
}

void Scheduler::pauseTarget(Object* target) {
    if (!target)
        return;
    if (auto found = m_timerElementOf.find(target); found != m_timerElementOf.end())
        found->second->paused = true;
    if (auto found = m_updates.find(target); found != m_updates.end())
        found->second.entry->paused = true;
}

void Scheduler::resumeTarget(Object* target) {
    if (!target)
        return;
    if (auto found = m_timerElementOf.find(target); found != m_timerElementOf.end())
        found->second->paused = false;
    if (auto found = m_updates.find(target); found != m_updates.end())
        found->second.entry->paused = false;
}

// ---- the tick ----

void Scheduler::update(float dt) {
    m_updateLocked = true;
    if (m_timeScale != 1.0f)
        dt *= m_timeScale;

    // Per-frame updates. Nothing is unlinked while the lock is held, so the next entry
    // taken before the call stays valid whatever the call does.
    for (UpdateList* list : {&m_negativeUpdates, &m_zeroUpdates, &m_positiveUpdates}) {
        for (auto it = list->begin(); it != list->end();) {
            // An update scheduled directly behind the running entry is not reached until the next
            // tick, because next was already taken; one placed further on still gets its turn in
            // this tick.
            auto next = std::next(it);
            if (!it->paused && !it->markedForDeletion)
                it->target->update(dt);
            it = next;
        }
    }

    // Timers, target by target.
    for (m_nextElement = m_timerElements.begin(); m_nextElement != m_timerElements.end();) {
        auto it = m_nextElement;
        TimerElement& element = *it;
        m_currentTarget = &element;
        m_currentTargetSalvaged = false;
        if (!element.paused) {
            for (element.timerIndex = 0; element.timerIndex < static_cast<int32_t>(element.timers->count);
                 ++element.timerIndex) {
                element.currentTimer = static_cast<Timer*>(element.timers->items[element.timerIndex]);
                element.currentTimerSalvaged = false;
                element.currentTimer->update(dt);
                if (element.currentTimerSalvaged)
                    element.currentTimer->release();
                element.currentTimer = nullptr;
            }
        }
        // Taken only after the callbacks, so elements they appended are visited and elements they
        // freed are not.
        m_nextElement = std::next(it);
        // The count is checked again because a callback may have removed every timer and then
        // scheduled a new one, which keeps the element in use.
        if (m_currentTargetSalvaged && element.timers->count == 0) {
            m_currentTarget = nullptr;
            freeTimerElement(it);
        }
    }
    m_currentTarget = nullptr;

    if (m_markedCount > 0)
        removeMarkedUpdates();
    m_updateLocked = false;
}

} // namespace engine
