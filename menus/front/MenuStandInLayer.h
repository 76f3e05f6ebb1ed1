#pragma once

#include "engine/scene/node/LayerColor.h"

#include <cstdint>
#include <string>

// A screen the main menu opens that is not built yet (the options hub, the social menu, the
// achievements table): a dimmed layer that shows the screen's name. The back key, Escape, Enter or
// a tap closes it and puts a new main menu in its place with the mode it returns with (20 from
// the options, 21 from the social menu, -1 otherwise).
class MenuStandInLayer : public engine::LayerColor {
public:
    static MenuStandInLayer* create(const std::string& name, int32_t returnMode);

    const std::string& name() const { return m_name; }
    int32_t returnMode() const { return m_returnMode; }

    // Puts the main menu back (once).
    void close();

    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;

private:
    bool initWithName(const std::string& name, int32_t returnMode);

    std::string m_name;
    int32_t m_returnMode = -1;
    bool m_closed = false;
};
