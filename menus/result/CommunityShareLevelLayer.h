#pragma once

#include "engine/scene/node/LayerColor.h"

#include <cstdint>

class LevelResultLayer;

// The share and report layer of a community level over the result screen, until the community
// screens are built: a dimmed layer with the name of what it stands for. Back (Escape, button 5)
// or a tap closes it, and the result screen shows its root again.
class CommunityShareLevelLayer : public engine::LayerColor {
public:
    // mode 0 recommend, 1 report.
    static CommunityShareLevelLayer* create(LevelResultLayer* result, int32_t mode);

    void close();
    void onSystemKey(int code) override;
    void onButtonDown(int player, int button) override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;

private:
    bool initFor(LevelResultLayer* result, int32_t mode);

    LevelResultLayer* m_result = nullptr; // the screen below, not retained: it outlives this layer
};
