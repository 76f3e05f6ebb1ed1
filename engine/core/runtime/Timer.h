#pragma once

#include "engine/core/base/Object.h"

#include <cstdint>

namespace engine {

class Scheduler;

// A timer callback: a member function of the target that takes the elapsed time in
// seconds. Member functions of derived classes are passed with static_cast.
using ScheduleSelector = void (Object::*)(float);

// One selector timer of a target. The scheduler creates it and steps it once per
// tick; the timer removes itself from that scheduler when its repeats are used up.
class Timer : public Object {
public:
    // A repeat count that never runs out.
    static constexpr uint32_t kRepeatForever = 0xFFFFFFFEu;

    // The callback runs repeat + 1 times (forever with kRepeatForever): first after
    // the delay when it is positive, then every interval seconds.
    Timer(Scheduler* scheduler, Object* target, ScheduleSelector selector, float interval, uint32_t repeat,
          float delay);

    // One step of the timer; the first step after creation only starts it.
    void update(float dt) override;

    Object* getTarget() const { return m_target; }
    ScheduleSelector getSelector() const { return m_selector; }
    float getInterval() const { return m_interval; }
    void setInterval(float interval) { m_interval = interval; }

private:
    void fire();

    Scheduler* m_scheduler;  // the scheduler that holds this timer
    Object* m_target;        // not retained: the scheduler retains it
    float m_elapsed = -1.0f; // -1: not started yet
    bool m_runsForever;
    bool m_usesDelay;
    uint32_t m_timesExecuted = 0;
    uint32_t m_repeat;
    float m_delay;
    float m_interval; // 0: every tick
    ScheduleSelector m_selector;
};

} // namespace engine
