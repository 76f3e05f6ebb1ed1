#pragma once

#include "engine/scene/node/LayerColor.h"

#include <functional>
#include <string>

// A community screen that does not exist yet, shown over the game as a popup (tag 500): a dimmed
// layer with the screen's name. Back (the back key or pad button 5) or a tap closes it; on closing
// it calls onClose, then leaves its parent.
class CommunityStandInLayer : public engine::LayerColor {
public:
    const std::string& name() const { return m_name; }
    void close();

    void onSystemKey(int code) override;
    void onButtonDown(int player, int button) override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onEnter() override;
    void onExit() override;

    std::function<void()> onClose;

protected:
    bool initWithName(const std::string& name);

private:
    std::string m_name;
    bool m_closed = false;
};
