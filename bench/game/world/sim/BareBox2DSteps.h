#pragma once
// The measures of the tick benchmarks: a tick run once per iteration with its heap allocations, and
// the dynamic bodies of a world stepped by Box2D alone, with the gravity the world would apply as a
// force and no contact listener: the measure of what the game's tick adds on top of the physics.
#include "tools/common/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <vector>

namespace bench {

// Runs `tick` once per benchmark iteration and reports the heap allocations per tick.
template <typename Tick> void runTicks(benchmark::State& state, Tick&& tick) {
    long ticks = 0;
    const long before = tools::heapAllocations();
    for (auto _ : state) {
        tick();
        ++ticks;
    }
    state.counters["allocs/tick"] =
        static_cast<double>(tools::heapAllocations() - before) / static_cast<double>(ticks > 0 ? ticks : 1);
}

// Steps the physics world once per benchmark iteration and reports the heap allocations per step.
// The contact listener is taken away for the run and put back afterwards.
inline void runBareBox2DSteps(benchmark::State& state, b2World* physics) {
    b2ContactListener* listener = physics->GetContactManager().m_contactListener;
    physics->SetContactListener(nullptr);
    std::vector<b2Body*> running;
    for (b2Body* body = physics->GetBodyList(); body; body = body->GetNext()) {
        if (body->GetType() == b2_dynamicBody) {
            running.push_back(body);
        }
    }
    runTicks(state, [&] {
        for (b2Body* body : running) {
            body->ApplyForceToCenter(body->GetMass() * b2Vec2(0.0f, -9.81f), true);
        }
        physics->Step(1.0f / 60.0f, 8, 1);
        physics->ClearForces();
    });
    physics->SetContactListener(listener);
}

} // namespace bench
