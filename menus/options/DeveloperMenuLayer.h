#pragma once

#include "menus/options/OptionScreen.h"

#include <cstdint>
#include <deque>
#include <string>

// The developer screen (tag 25 in the menu scene, only in developer mode): "LOAD ALL LEVELS" reads
// and parses every level of the four level lists into the backdrop world, one level a frame, showing
// the name of the next one, and ends with a popup naming the first level that failed, or saying that
// all of them loaded. The backdrop level is loaded again afterwards.
class DeveloperMenuLayer : public OptionScreen {
public:
    static constexpr int32_t kProgressTag = 65;

    struct QueuedLevel {
        int32_t id = 0;
        std::string name;
    };

    static DeveloperMenuLayer* create(World* world);

    bool init() override;
    void update(float dt) override;

    void loadAllLevelsPressed(engine::Object* sender);
    void backPressed(engine::Object* sender);
    // Reads "levels/level<id>.dat" into the world's level; true when it was read and parsed.
    static bool testLevelLoad(World* world, int32_t levelId);

    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onPadItemActivated(int tag, engine::PadButton key) override;

    const std::deque<QueuedLevel>& queue() const { return m_queue; }
    int32_t backdropLevel() const { return m_backdropLevel; }

private:
    void showResult(const std::string& title, const std::string& message);

    int32_t m_backdropLevel = 0;
    std::deque<QueuedLevel> m_queue;
};
