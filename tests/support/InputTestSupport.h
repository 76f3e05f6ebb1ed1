/*
 * Supports input tests with a delegate that turns each callback into a line of text, and a fixture
 * that resets the process-wide input state before and after each test. Several delegates can share
 * one log, which then shows the order in which they were called across all of them, with each line
 * starting with the delegate's name.
 */
#pragma once

#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/Object.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/input/InputEventQueue.h"
#include "engine/core/input/InputKeyBindings.h"
#include "engine/core/input/KeypadDelegate.h"
#include "engine/core/input/KeypadDispatcher.h"
#include "engine/core/input/PadFocus.h"
#include "engine/core/input/StickToButton.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

// A keypad delegate that writes every call it receives into a shared log, e.g.
// "a down 1 4" or "a key-down 0 4". `onCall` runs after each call is logged.
class RecordingDelegate : public engine::Object, public engine::KeypadDelegate {
public:
    // The log is not owned: it must not be null and must outlive the delegate.
    RecordingDelegate(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}

    void onSystemKey(int code) override { note("system", code); }
    void onKeyDown(int player, int key) override { note("key-down", player, key); }
    void onKeyUp(int player, int key) override { note("key-up", player, key); }
    void onButtonDown(int player, engine::PadButton button) override {
        note("down", player, engine::padCode(button));
    }
    void onButtonUp(int player, engine::PadButton button) override {
        note("up", player, engine::padCode(button));
    }
    // Floats print in the stream's default form, so player 0, axis 1 at (0.5, -1) on delegate "a"
    // gives "a axis 0 1 0.5 -1".
    void onAxisMoved(int player, int axis, float x, float y) override { note("axis", player, axis, x, y); }
    void onScroll(float x, float y, int kind) override { note("scroll", x, y, kind); }

    std::string name;
    std::vector<std::string>* log;
    std::function<void(const std::string& call)> onCall;

private:
    template <class... Args> void note(const char* what, Args... args) {
        std::ostringstream out;
        out << name << ' ' << what;
        ((out << ' ' << args), ...);
        log->push_back(out.str());
        // The line is already in the log here, so a callback that reads the log sees the current
        // call last.
        if (onCall)
            onCall(out.str());
    }
};

// Puts the process-wide input state back to how the program starts, with a fake clock.
class InputStateFixture : public ::testing::Test {
protected:
    // The fake clock goes in first, so the reset already runs on it. A derived fixture that
    // overrides SetUp or TearDown must call these versions as well.
    void SetUp() override {
        platform::setClock(&clock);
        resetInputState();
    }
    // The reset still runs on the fake clock; the clock's pointer is then withdrawn, because the
    // clock is a member and is destroyed with the fixture.
    void TearDown() override {
        resetInputState();
        platform::setClock(nullptr);
        engine::PoolManager::purge();
    }

    static void resetInputState() {
        engine::inputEventQueue().clear();
        engine::keyboardInUseByPlayer().clear();
        engine::controllerInUseByPlayer().clear();
        engine::controllerKindFourByPlayer().clear();
        engine::heldDirectionsByPlayer().clear();
        engine::heldButtonsByPlayer().clear();
        for (int key = 0; key < 256; ++key)
            engine::unbindInputKey(key);
        for (int player = 0; player < 4; ++player) {
            engine::stickXToButton(player, 0.0f);
            engine::stickYToButton(player, 0.0f);
        }
        // Comes after the sticks are centred, so hooks set by a test are still in place during
        // those calls, while setPadInUse runs with the reset ones.
        engine::resetEngineHooks();
        engine::setPadInUse();
    }

    platform::FakeClock clock;
};
