#pragma once

#include "engine/core/input/InputEvent.h"
#include "engine/scene/node/Layer.h"

// The intro's input: every touch or click and every press of the fly button (A) counts as a
// skip press of the MenuScene it is a child of; it claims every touch (a targeted handler at
// priority -128 that swallows them) and keeps the mouse cursor hidden.
class IntroSkipLayer : public engine::Layer {
public:
    static constexpr engine::PadButton kFlyButton = engine::PadButton::A;

    static IntroSkipLayer* create();

    bool init() override;
    void update(float dt) override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onButtonDown(int player, engine::PadButton button) override;

private:
    void countSkip();
};
