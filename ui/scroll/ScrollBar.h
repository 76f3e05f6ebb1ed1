#pragma once

#include "engine/scene/node/Layer.h"
#include "ui/scroll/ScrollViewDelegate.h"

namespace engine::ui {

class ScrollView;

// A thin vertical bar beside a scroll view: a thumb whose length shows the visible fraction of the
// content and whose position follows the offset, on an optional track. It lives in the view's
// parent, becomes the view's delegate and passes every call on to the delegate it replaced. With
// auto-hide it fades out one second after the last scroll and shows again at the next.
//
// The track and the stretched thumb are sized through their content size; the sprite thumb keeps
// its own size.
class ScrollBar : public Layer, public ScrollViewDelegate {
public:
    static constexpr int32_t kFadeActionTag = 1000;
    static constexpr float kIdleSeconds = 1.0f;
    static constexpr float kFadeSeconds = 0.5f;

    ~ScrollBar() override;

    // A bar without a track and with the stretched thumb.
    static ScrollBar* create(Node* nineSliceThumb);

    void update(float dt) override;

    virtual bool initWithNineSliceThumb(Node* track, Node* thumb);
    virtual bool initWithSpriteThumb(Node* track, Node* thumb);
    virtual Node* getTrack() const { return m_track; }
    virtual void setTrack(Node* track);
    virtual Node* getNineSliceThumb() const { return m_nineSliceThumb; }
    virtual void setNineSliceThumb(Node* thumb);
    virtual Node* getSpriteThumb() const { return m_spriteThumb; }
    virtual void setSpriteThumb(Node* thumb);
    virtual bool isHorizontal() const { return m_horizontal; }
    virtual void setHorizontal(bool horizontal) { m_horizontal = horizontal; }
    virtual void horizontalOn() { m_horizontal = true; }
    virtual void horizontalOff() { m_horizontal = false; }
    virtual bool isAutoHide() const { return m_autoHide; }
    virtual void setAutoHide(bool autoHide) { m_autoHide = autoHide; }
    virtual void autoHideOn() { m_autoHide = true; }
    virtual void autoHideOff() { m_autoHide = false; }

    void scrollViewScrolled(ScrollView* view) override;
    void scrollViewZoomed(ScrollView* view) override;
    void scrollViewAnimationEnded(ScrollView* view) override;

    // Places the bar beside the view, in the view's parent, and makes it the view's delegate.
    // Margins: the first and fourth are taken off the bar's length, the third is the gap to the
    // view's right edge, the second is unused. Nothing happens for a view without a parent.
    void attachToScrollView(ScrollView* view, float m1, float m2, float m3, float m4);
    void updateThumb(ScrollView* view);

    ScrollViewDelegate* getPreviousDelegate() const { return m_previousDelegate; }
    bool isFaded() const { return m_faded; }

private:
    bool initWithThumbs(Node* track, Node* nineSliceThumb, Node* spriteThumb);
    Node* thumb() const { return m_nineSliceThumb ? m_nineSliceThumb : m_spriteThumb; }

    float m_idleTime = 0.0f;
    bool m_faded = false;
    ScrollViewDelegate* m_previousDelegate = nullptr;
    Node* m_track = nullptr;
    Node* m_nineSliceThumb = nullptr;
    Node* m_spriteThumb = nullptr;
    bool m_horizontal = false;
    bool m_autoHide = false;
};

} // namespace engine::ui
