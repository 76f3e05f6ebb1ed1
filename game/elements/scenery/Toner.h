#pragma once

#include "game/world/core/TimeStopOverlay.h"
#include "services/util/XmlAttributes.h"

namespace engine {
class LayerColor;
}

namespace q {

// Tints the whole view: a colour layer as wide as the design resolution and twice as high, kept
// over the view by the render layer, filled with a mix of two entries of the colour list ("toner"
// under "general" of "tools.xml"; an id without an entry counts as black, the last of equal ids
// wins) and drawn with its own opacity and blend. It lies behind everything (-299999) or in front
// (299999). Colour and opacity changes show from the next displayed frame in play, at once in the
// editor. The world's time stop uses one of its own as its tint.
class Toner : public TimeStopOverlay {
public:
    // Level loading into the world (null: made on its own): the defaults, no colour layer until the
    // record is read.
    explicit Toner(World* world);
    // A new toner placed in the editor's world.
    Toner(World* world, const Position& position, int32_t layer);
    ~Toner() override;

    GameObject* clone() const override;
    void createBody(const Position& position, float angle) override;
    std::string name() const override { return "Toner"; }
    void setVisible(bool visible) override;
    void setEditorOpacity(float opacity) override;
    float opacity() const override { return m_opacity; }
    // The colour and opacity of the previous tick, for blending.
    void storePreviousTransform() override;
    void blendDisplay(float alpha, float oneMinusAlpha) override { applyAppearance(alpha, oneMinusAlpha); }
    bool canRotate() const override { return false; }
    bool canScale() const override { return false; }
    bool canMirror() const override { return false; }
    bool editorCapabilityA() const override { return false; }
    bool editorCapabilityB() const override { return false; }

    // The time stop's tint (its opacity is the toner's own).
    void setColor(Color3B colour) override;
    void setColorA(int32_t colourId) override;
    void setColorB(int32_t colourId) override;
    void setBlend(float t) override;
    void setBlendMode(int32_t mode) override;
    void setBlendFunctions(uint32_t source, uint32_t destination) override;
    void setOpacity(float opacity) override;

    void setCustomBlend(bool custom);
    // Stores the preset; it draws only while the custom flag is clear (setBlendMode clears it).
    void setBlendPreset(int32_t mode);
    // Stores the custom flag alone: the colour layer keeps its blend until the next blend change.
    void storeCustomBlendFlag(bool custom) { m_customBlend = custom; }
    void setBlendSource(int32_t factor);
    void setBlendDestination(int32_t factor);
    void setInFront(bool inFront);
    // The colour layer's opacity int((opacity w + previous opacity v) × 255) and its colour mixed
    // likewise, w the current state's weight and v the previous one's.
    void applyAppearance(float w, float v);

    // float opacity, int32 colour A, int32 blend mode, byte custom, int32 source, int32 destination,
    // int32 colour B, float blend, byte in front, byte layer visible.
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    // Version 2, and 1 (float x and y first). Anything else, a short record or a number that is not
    // one: 1, with nothing built.
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    // The enabler shows and hides the colour layer (a toner without one counts as shown).
    std::optional<bool> logicSwitch() const override;
    void setLogicSwitch(bool on, bool restoring) override;

    engine::LayerColor* colorLayer() const { return m_colorLayer; }
    Color3B color() const { return m_color; }
    int32_t colorIdA() const { return m_colorIdA; }
    int32_t colorIdB() const { return m_colorIdB; }
    float blend() const { return m_blend; }
    int32_t blendMode() const { return m_blendMode; }
    bool customBlend() const { return m_customBlend; }
    bool inFront() const { return m_inFront; }
    // The stored custom factors, as the level file keeps them.
    int32_t customSource() const { return m_blendSource; }
    int32_t customDestination() const { return m_blendDestination; }
    uint32_t blendSourceFactor() const;
    uint32_t blendDestinationFactor() const;

    static constexpr int32_t kFrontOrder = 299999;
    static constexpr int32_t kBackOrder = -299999;

    // The time stop's tint for the world: a toner at (0, 0) in layer 0, white, opacity 0, with its
    // preset blend.
    static TimeStopOverlay* makeTimeStopOverlay(World& world);

private:
    void mixColour();
    void buildColorLayer();
    void removeColorLayer();
    void applyBlend();
    void showChangeInEditor();
    void createEditorVisuals();

    XmlNode* m_definition = nullptr;
    engine::LayerColor* m_colorLayer = nullptr;
    int32_t m_colorIdA = 7;
    int32_t m_colorIdB = 0;
    float m_blend = 0.0f;
    float m_opacity = 0.1f;
    int32_t m_blendMode = 6;
    bool m_customBlend = false;
    int32_t m_blendSource = 1;
    int32_t m_blendDestination = 0;
    Color3B m_color;
    Color3B m_previousColor;
    float m_previousOpacity = 0.1f;
    bool m_inFront = false;
};

} // namespace q
