#pragma once

#include "engine/scene/node/Node.h"

#include <cstdint>
#include <string>

namespace engine {
class LabelBMFont;
class Sprite;
} // namespace engine

namespace engine::ui {

// The shredder that tells the player the program is busy. Alone it is a sprite that a card or a
// tile places itself; as an overlay it is a node the size of the window holding the black shredder at
// twice its size in the middle, a button background and a label over it, which fades in while shown
// and out while hidden and turns the shredder by 100 degrees a second.
class BusySpinner : public Node {
public:
    static constexpr const char* kFrame = "UI Assets/loading-shredder.png";

    // A lone shredder at the scale, null when the frame is missing.
    static Sprite* createShredder(float scale = 1.0f);
    // Keeps the node turning by itself, 1000 degrees every 10 seconds.
    static void turnForever(Node* node);

    // The overlay over a window of the size, with the text in the font, fully transparent and hidden.
    // `angle` is the shredder's angle in degrees, kept by the owner so that each screen of a kind
    // turns on from where the last one was. The first showing waits `firstDelay` seconds.
    static BusySpinner* createOverlay(const Size& window, const std::string& text,
                                      const std::string& fontFile, float& angle, float firstDelay = 0.0f);

    // One frame of the fade: while shown it waits out the delay (the frame that takes it below 0 still
    // waits), then fades in by trunc(dt × 1000) a frame up to 255; while hidden it fades out to 0.
    // Returns whether the opacity changed.
    static bool stepFade(bool visible, float& delay, int32_t& opacity, float dt);

    // Shows or hides the overlay from the next step on; `now` skips what is left of the delay.
    void show(bool visible, bool now = false);
    // A new text, the background widened to it and a little more.
    void setText(const std::string& text);
    // Turns the shredder and fades the overlay by one frame.
    void step(float dt);

    bool shown() const { return m_shown; }
    int32_t fadeOpacity() const { return m_opacity; }
    float delay() const { return m_delay; }
    Sprite* shredder() const { return m_shredder; }

private:
    BusySpinner() = default;
    bool initOverlay(const Size& window, const std::string& text, const std::string& fontFile);

    float* m_angle = nullptr;
    Sprite* m_shredder = nullptr;
    Sprite* m_background = nullptr;
    LabelBMFont* m_label = nullptr;
    int32_t m_opacity = 0;
    float m_delay = 0.0f;
    bool m_shown = false;
};

} // namespace engine::ui
