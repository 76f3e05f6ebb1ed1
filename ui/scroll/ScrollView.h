#pragma once

#include "engine/core/math/Point.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Size.h"
#include "engine/scene/node/Layer.h"

#include <cstdint>

namespace engine {
class Array;
}

namespace engine::ui {

class ScrollViewDelegate;

// A window (the view) onto a larger content node (the container). One touch drags the container,
// two zoom it; a flick keeps it moving with deceleration; it springs back into range when let go
// outside it; drawing is clipped to the view with the scissor test (inside an enclosing clip, to
// the intersection of both).
//
// The plain view's offsets run from (view width - content width, 0) to (0, content height - view
// height): content hangs down from the top of the view.
class ScrollView : public Layer {
public:
    // Directions.
    static constexpr int32_t kDirectionNone = -1;
    static constexpr int32_t kDirectionHorizontal = 0;
    static constexpr int32_t kDirectionVertical = 1;
    static constexpr int32_t kDirectionBoth = 2;

    // A drag starts once the touch has moved this far, in inches.
    static constexpr float kStartDistanceInches = 7.0f / 160.0f;
    // The flick velocity is kept by this factor every frame.
    static constexpr float kDeceleration = 0.95f;
    // How far past the offset limits a bounceable view may go, as a fraction of the view size.
    static constexpr float kBounceFraction = 0.2f;
    static constexpr float kAnimationSeconds = 0.15f;

    ScrollView() = default;
    ~ScrollView() override;

    // A view of the given size onto the container; null makes an empty container layer.
    static ScrollView* create(const Size& viewSize, Node* container);
    // A 200 × 200 view with its own container.
    static ScrollView* createDefault();

    bool init() override;
    virtual bool initWithViewSize(const Size& viewSize, Node* container);

    // The content size is the container's; setting it also updates the bounce limits.
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;

    // The container is added to the view; any other child goes into the container. Every child gets
    // anchor (0, 0) and stops ignoring its anchor.
    void addChildWithZAndTag(Node* child, int32_t zOrder, int32_t tag) override;
    void addChildWithZ(Node* child, int32_t zOrder) override;
    void addChild(Node* child) override;

    void visit() override;

    void registerTouchHandling() override;
    // Disabling also drops any drag.
    void setTouchEnabled(bool enabled) override;

    virtual Point minContainerOffset();
    virtual Point maxContainerOffset();
    virtual void setDirection(int32_t direction);
    virtual void setOffsetFromTop(int32_t flag);

    bool onTouchBegan(Touch* touch, void* event) override;
    void onTouchMoved(Touch* touch, void* event) override;
    void onTouchEnded(Touch* touch, void* event) override;
    void onTouchCancelled(Touch* touch, void* event) override;

    // Null is ignored; otherwise the old children go and the node becomes the container.
    void setContainer(Node* container);
    Node* getContainer() const { return m_container; }

    Point contentOffset() const;
    // Animated: a 0.15 s move, the delegate told of scrolling every frame and of the end once;
    // not animated: clamped to the limits unless bounceable, then the delegate told.
    void scrollToOffset(const Point& offset, bool animated);
    void setZoomScale(float scale);
    float getZoomScale() const;
    // Moves the container back inside the limits, along the view's direction.
    void relocateContainer(bool animated);

    // The view's rectangle in world space, scaled as the view and its ancestors are.
    Rect getViewRect();

    void setDelegate(ScrollViewDelegate* delegate) { m_delegate = delegate; }
    ScrollViewDelegate* getDelegate() const { return m_delegate; }
    int32_t getDirection() const { return m_direction; }
    int32_t getOffsetFromTop() const { return m_offsetFromTop; }
    bool isDragging() const { return m_dragging; }
    bool isTouchMoved() const { return m_touchMoved; }
    const Point& getMinInset() const { return m_minInset; }
    const Point& getMaxInset() const { return m_maxInset; }
    bool isBounceable() const { return m_bounceable; }
    void setBounceable(bool bounceable) { m_bounceable = bounceable; }
    bool isClippingToBounds() const { return m_clippingToBounds; }
    void setClippingToBounds(bool clipping) { m_clippingToBounds = clipping; }
    const Size& getViewSize() const { return m_viewSize; }
    void setViewSize(const Size& size) { m_viewSize = size; }
    void setMinScale(float scale) { m_minScale = scale; }
    void setMaxScale(float scale) { m_maxScale = scale; }
    uint32_t followedTouchCount() const;

    // The bounce limits from the container offset limits and the view size.
    void updateInset();

protected:
    void deaccelerateScrolling(float dt);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll();
    void beforeDraw();
    void afterDraw();

    ScrollViewDelegate* m_delegate = nullptr;
    int32_t m_direction = kDirectionBoth;
    bool m_dragging = false;
    Node* m_container = nullptr;
    bool m_touchMoved = false;
    Point m_maxInset;
    Point m_minInset;
    bool m_bounceable = false;
    bool m_clippingToBounds = false;
    Point m_scrollDistance;
    Point m_touchPoint;
    float m_touchLength = 0.0f;
    Array* m_touches = nullptr;
    Size m_viewSize;
    float m_minScale = 0.0f;
    float m_maxScale = 0.0f;
    Rect m_parentScissorRect;
    bool m_scissorRestored = false;
    int32_t m_offsetFromTop = 0;
};

} // namespace engine::ui
