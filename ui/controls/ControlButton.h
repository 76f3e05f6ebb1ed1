#pragma once

#include "engine/core/math/Size.h"
#include "engine/scene/textures/Color3B.h"
#include "ui/controls/Control.h"

#include <string>

namespace engine {
class String;
class SpriteFrame;
} // namespace engine

namespace engine::ui {

class Scale9Sprite;

// The tag of the button's zoom action.
inline constexpr int32_t kZoomActionTag = static_cast<int32_t>(0xCB0001);

// A push button: a title label over a nine-slice background, both chosen per control state (a
// state without its own entry shows the normal state's). It scales up a little while pressed and
// reports the phases of a touch as control events. The background wraps the title with margins,
// or takes the preferred size when one is set.
class ControlButton : public Control {
public:
    ControlButton() = default;
    ~ControlButton() override;

    // An empty title in "Helvetica" at 12 over an empty nine-slice background.
    static ControlButton* create();
    // Null without a label or a background.
    static ControlButton* create(Node* label, Scale9Sprite* background);
    static ControlButton* create(const std::string& title, const std::string& fontName, float fontSize);
    static ControlButton* create(Scale9Sprite* background);

    bool init() override;
    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    // Highlighted or normal state (normal also on a disabled button), the layout, and the zoom.
    void setHighlighted(bool highlighted) override;
    void needsLayout() override;
    bool onTouchBegan(Touch* touch, void* event) override;
    void onTouchMoved(Touch* touch, void* event) override;
    void onTouchEnded(Touch* touch, void* event) override;
    void onTouchCancelled(Touch* touch, void* event) override;
    // The layer's own opacity and every background's; the titles keep theirs.
    void setOpacity(uint8_t opacity) override;

    virtual String* getCurrentTitle() const { return m_currentTitle; }
    virtual Color3B getCurrentTitleColor() const { return m_currentTitleColor; }
    virtual Node* getTitleLabel() const { return m_titleLabel; }
    virtual void setTitleLabel(Node* label);
    virtual Scale9Sprite* getBackgroundSprite() const { return m_backgroundSprite; }
    virtual void setBackgroundSprite(Scale9Sprite* sprite);
    virtual Size getPreferredSize() const { return m_preferredSize; }
    // (0, 0): the background wraps the title; otherwise every background takes this size.
    virtual void setPreferredSize(const Size& size);
    virtual bool getZoomOnTouchDown() const { return m_zoomOnTouchDown; }
    virtual void setZoomOnTouchDown(bool zoom) { m_zoomOnTouchDown = zoom; }
    virtual Point getLabelAnchorPoint() const { return m_labelAnchorPoint; }
    virtual void setLabelAnchorPoint(const Point& anchor);
    virtual Dictionary* getTitleDispatchTable() const { return m_titleDispatchTable; }
    virtual void setTitleDispatchTable(Dictionary* table);
    virtual Dictionary* getTitleColorDispatchTable() const { return m_titleColorDispatchTable; }
    virtual void setTitleColorDispatchTable(Dictionary* table);
    virtual Dictionary* getTitleLabelDispatchTable() const { return m_titleLabelDispatchTable; }
    virtual void setTitleLabelDispatchTable(Dictionary* table);
    virtual Dictionary* getBackgroundSpriteDispatchTable() const { return m_backgroundSpriteDispatchTable; }
    virtual void setBackgroundSpriteDispatchTable(Dictionary* table);
    virtual int32_t getVerticalMargin() const { return m_marginV; }
    virtual int32_t getHorizontalMargin() const { return m_marginH; }
    virtual void setMargins(int32_t horizontal, int32_t vertical);
    virtual bool initWithLabelAndBackgroundSprite(Node* label, Scale9Sprite* background);
    virtual bool initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                     float fontSize);
    virtual bool initWithBackgroundSprite(Scale9Sprite* background);
    // The state's title, else the normal state's (possibly null).
    virtual String* getTitleForState(int32_t state);
    virtual void setTitleForState(String* title, int32_t state);
    virtual Color3B getTitleColorForState(int32_t state);
    virtual void setTitleColorForState(const Color3B& color, int32_t state);
    virtual Node* getTitleLabelForState(int32_t state);
    virtual void setTitleLabelForState(Node* label, int32_t state);
    virtual void setTitleTTFForState(const std::string& fontName, int32_t state);
    virtual std::string getTitleTTFForState(int32_t state);
    virtual void setTitleTTFSizeForState(float size, int32_t state);
    virtual float getTitleTTFSizeForState(int32_t state);
    virtual void setTitleBMFontForState(const std::string& fntFile, int32_t state);
    virtual std::string getTitleBMFontForState(int32_t state);
    virtual Scale9Sprite* getBackgroundSpriteForState(int32_t state);
    virtual void setBackgroundSpriteForState(Scale9Sprite* sprite, int32_t state);
    virtual void setBackgroundSpriteFrameForState(SpriteFrame* frame, int32_t state);

    bool isPushed() const { return m_isPushed; }

protected:
    String* m_currentTitle = nullptr;
    Color3B m_currentTitleColor = whiteColor3B;
    bool m_adjustsBackgroundImage = false;
    Node* m_titleLabel = nullptr;
    Scale9Sprite* m_backgroundSprite = nullptr;
    Size m_preferredSize;
    bool m_zoomOnTouchDown = false;
    Point m_labelAnchorPoint;
    bool m_isPushed = false;
    bool m_parentInited = false;
    Dictionary* m_titleDispatchTable = nullptr;
    Dictionary* m_titleColorDispatchTable = nullptr;
    Dictionary* m_titleLabelDispatchTable = nullptr;
    Dictionary* m_backgroundSpriteDispatchTable = nullptr;
    int32_t m_marginV = 2;
    int32_t m_marginH = 8;
};

} // namespace engine::ui
