/*
 * Adds up tick time and calls the target's selector when the delay or interval is reached, then
 * asks the scheduler to remove the timer once its repeats are used up.
 */
#include "engine/core/runtime/Timer.h"

#include "engine/core/runtime/Scheduler.h"

namespace engine {

Timer::Timer(Scheduler* scheduler, Object* target, ScheduleSelector selector, float interval, uint32_t repeat,
             float delay)
    : m_scheduler(scheduler), m_target(target), m_runsForever(repeat == kRepeatForever),
      m_usesDelay(delay > 0.0f), m_repeat(repeat), m_delay(delay), m_interval(interval),
      m_selector(selector) {}

void Timer::fire() {
    if (m_target && m_selector)
        (m_target->*m_selector)(m_elapsed);
}

void Timer::update(float dt) {
    if (m_elapsed == -1.0f) {
        m_elapsed = 0.0f;
        m_timesExecuted = 0;
        return;
    }
    if (m_runsForever && !m_usesDelay) {
        m_elapsed += dt;
        if (m_elapsed >= m_interval) {
            fire();
            // Time beyond the interval is dropped: a timer fires at most once per tick.
            m_elapsed = 0.0f;
        }
        return;
    }
    m_elapsed += dt;
    if (m_usesDelay) {
        if (m_elapsed >= m_delay) {
            fire();
            // The overshoot counts towards the first interval: a delay of 1.0 reached at 1.25
            // leaves 0.25.
            m_elapsed -= m_delay;
            ++m_timesExecuted;
            m_usesDelay = false;
        }
    } else if (m_elapsed >= m_interval) {
        fire();
        m_elapsed = 0.0f;
        ++m_timesExecuted;
    }
    // With a repeat of 2 the count passes it at the third call. The scheduler keeps this object
    // alive until update returns.
    if (!m_runsForever && m_timesExecuted > m_repeat)
        m_scheduler->removeTimer(this);
}

} // namespace engine
