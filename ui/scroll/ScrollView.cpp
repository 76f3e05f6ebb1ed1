/*
 * Shows a container node through a fixed window and clips what is drawn to it. Touches change the
 * container's position or scale, and drags, flicks and zooms end in scrollToOffset, which tells
 * the delegate. A finished drag hands its last step to a scheduled flick; when that stops,
 * relocateContainer springs the content back with an animated scroll. The offset limits come from
 * two virtual methods, so a subclass can place its content differently and keep the same clamping
 * and flick code. Drawing runs between beforeDraw and afterDraw, which share the saved clip.
 */
#include "ui/scroll/ScrollView.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/gl/GL.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/core/math/MatrixStack.h"
#include "engine/core/runtime/Application.h"
#include "engine/core/runtime/EGLViewProtocol.h"
#include "engine/scene/nodeactions/ActionInstant.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "ui/scroll/ScrollViewDelegate.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {

// How many touches the view follows at most: one drags, two zoom.
constexpr uint32_t kMaxFollowedTouches = 2;

Point midpoint(const Point& a, const Point& b) {
    return Point((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
}

} // namespace

// The touch array was made with new and is released here. The container was stored without a
// retain of its own, so it gets no release.
ScrollView::~ScrollView() {
    if (m_touches)
        m_touches->release();
}

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    return initAndAutorelease(new ScrollView(),
                              [&](ScrollView* view) { return view->initWithViewSize(viewSize, container); });
}

ScrollView* ScrollView::createDefault() {
    return initAndAutorelease(new ScrollView(), [](ScrollView* view) { return view->init(); });
}

bool ScrollView::init() {
    return initWithViewSize(Size(200.0f, 200.0f), nullptr);
}

// The container must be stored before addChild runs, because addChild puts any node other than the
// container inside the container. Both zoom limits start at 1, so setZoomScale cannot change the
// scale until they are widened.
bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
    if (!Layer::init())
        return false;
    m_container = container;
    if (!m_container) {
        Layer* layer = Layer::create();
        layer->setIgnoreAnchorForPosition(false);
        layer->setAnchorPoint(Point(0.0f, 0.0f));
        m_container = layer;
    }
    m_viewSize = viewSize;
    // The qualified call sets the view's own size; the override in this class would resize the
    // container instead.
    Node::setContentSize(viewSize);
    setTouchEnabled(true);
    if (!m_touches) {
        m_touches = new Array();
        m_touches->init();
    }
    m_delegate = nullptr;
    m_bounceable = true;
    m_clippingToBounds = true;
    m_direction = kDirectionBoth;
    m_container->setPosition(Point(0.0f, 0.0f));
    m_touchLength = 0.0f;
    addChild(m_container);
    m_minScale = 1.0f;
    m_maxScale = 1.0f;
    return true;
}

// Removing the children takes the previous container away. The pointer changes before addChild, so
// the new node is added to the view itself and not to the old container. The bounce limits stay as
// they were until updateInset runs.
void ScrollView::setContainer(Node* container) {
    if (!container)
        return;
    removeAllChildrenWithCleanup(true);
    m_container = container;
    m_container->setIgnoreAnchorForPosition(false);
    m_container->setAnchorPoint(Point(0.0f, 0.0f));
    addChild(m_container);
    Node::setContentSize(m_viewSize);
}

void ScrollView::setContentSize(const Size& size) {
    if (!m_container)
        return;
    m_container->setContentSize(size);
    updateInset();
}

const Size& ScrollView::getContentSize() const {
    return m_container ? m_container->getContentSize() : Node::getContentSize();
}

// Example: a 200 × 200 view on 200 × 600 content at scale 1 has offsets from (0, 0) to (0, 400).
// The bounce is (40, 40), which gives insets from (-40, -40) to (40, 440). They are stored, and
// the flick reads them while the view is bounceable.
void ScrollView::updateInset() {
    if (!m_container)
        return;
    const Point bounce(m_viewSize.width * kBounceFraction, m_viewSize.height * kBounceFraction);
    m_maxInset = maxContainerOffset() + bounce;
    m_minInset = minContainerOffset() - bounce;
}

void ScrollView::addChildWithZAndTag(Node* child, int32_t zOrder, int32_t tag) {
    if (!child)
        return;
    child->setIgnoreAnchorForPosition(false);
    child->setAnchorPoint(Point(0.0f, 0.0f));
    // The base version is named for the container, since a virtual call would come straight back
    // here.
    if (child == m_container)
        Layer::addChildWithZAndTag(child, zOrder, tag);
    else
        m_container->addChildWithZAndTag(child, zOrder, tag);
}

void ScrollView::addChildWithZ(Node* child, int32_t zOrder) {
    if (child)
        addChildWithZAndTag(child, zOrder, child->getTag());
}

void ScrollView::addChild(Node* child) {
    if (child)
        addChildWithZAndTag(child, child->getZOrder(), child->getTag());
}

void ScrollView::registerTouchHandling() {
    if (TouchDispatcher* dispatcher = engineTouchDispatcher())
        dispatcher->addTargetedDelegate(this, m_touchPriority, swallowsTouches);
}

// Followed touches are forgotten along with the drag, as leftovers would count towards the limit
// of two and block new ones.
void ScrollView::setTouchEnabled(bool enabled) {
    Layer::setTouchEnabled(enabled);
    if (!enabled) {
        m_dragging = false;
        m_touchMoved = false;
        if (m_touches)
            m_touches->removeAllObjects();
    }
}

// Content 500 wide at scale 1 in a view 200 wide gives -300, the offset at which its right edge
// meets the view's. The container's scale counts, so the limits move with the zoom.
Point ScrollView::minContainerOffset() {
    return Point(m_viewSize.width - m_container->getContentSize().width * m_container->getScaleX(), 0.0f);
}

Point ScrollView::maxContainerOffset() {
    return Point(0.0f, m_container->getContentSize().height * m_container->getScaleY() - m_viewSize.height);
}

void ScrollView::setDirection(int32_t direction) {
    m_direction = direction;
}

void ScrollView::setOffsetFromTop(int32_t flag) {
    m_offsetFromTop = flag;
}

Point ScrollView::contentOffset() const {
    return m_container->getPosition();
}

uint32_t ScrollView::followedTouchCount() const {
    return m_touches ? m_touches->count() : 0;
}

// An animated target is used as given, without clamping; relocateContainer passes one it has
// already limited.
void ScrollView::scrollToOffset(const Point& offset, bool animated) {
    if (animated) {
        auto* done =
            CallFunc::create(this, static_cast<CallFuncSelector>(&ScrollView::stoppedAnimatedScroll));
        // The move action changes the container's position without passing through this method.
        // The scheduled tick therefore reports the scrolling until the callback at the end of the
        // sequence stops it.
        m_container->runAction(Sequence::create(MoveTo::create(kAnimationSeconds, offset), done, nullptr));
        schedule(static_cast<ScheduleSelector>(&ScrollView::performedAnimatedScroll));
        return;
    }
    Point position = offset;
    if (!m_bounceable) {
        const Point low = minContainerOffset();
        const Point high = maxContainerOffset();
        // The lower limit is applied last, so it wins when the content is smaller than the view
        // and the limits cross.
        position.x = std::max(low.x, std::min(high.x, position.x));
        position.y = std::max(low.y, std::min(high.y, position.y));
    }
    m_container->setPosition(position);
    if (m_delegate)
        m_delegate->scrollViewScrolled(this);
}

// Once a finger drags the view, this tick stops, because the drag reports its own steps through
// scrollToOffset.
void ScrollView::performedAnimatedScroll(float) {
    if (m_dragging) {
        unschedule(static_cast<ScheduleSelector>(&ScrollView::performedAnimatedScroll));
        return;
    }
    if (m_delegate)
        m_delegate->scrollViewScrolled(this);
}

// The extra scroll report gives the delegate the final position before it hears that the animation
// has ended.
void ScrollView::stoppedAnimatedScroll() {
    unschedule(static_cast<ScheduleSelector>(&ScrollView::performedAnimatedScroll));
    if (m_delegate) {
        m_delegate->scrollViewScrolled(this);
        m_delegate->scrollViewAnimationEnded(this);
    }
}

// When the content is smaller than the view, low exceeds high and the bound applied last decides.
// For x that is high, for y it is low. A table 200 high with 100 of content has low.y 100 and
// high.y 0, so it settles at 100, with the content at the top.
void ScrollView::relocateContainer(bool animated) {
    const Point old = m_container->getPosition();
    const Point low = minContainerOffset();
    const Point high = maxContainerOffset();
    Point wanted = old;
    if (m_direction == kDirectionBoth || m_direction == kDirectionHorizontal)
        wanted.x = std::min(std::max(old.x, low.x), high.x);
    if (m_direction == kDirectionBoth || m_direction == kDirectionVertical)
        wanted.y = std::max(std::min(old.y, high.y), low.y);
    // Content already within range starts no animation and causes no delegate call.
    if (wanted.x != old.x || wanted.y != old.y)
        scrollToOffset(wanted, animated);
}

float ScrollView::getZoomScale() const {
    return m_container->getScale();
}

// Keeps one point of the content in place while the scale changes. The point is converted to
// container coordinates, the container is scaled, and the container is then shifted by the
// distance the point has drifted. Example along one axis, from offset 0 and scale 1: a centre at
// 100 lands at 200 under scale 2, so the offset becomes 100 - 200 = -100. The delegate hears of
// the zoom before the scroll.
void ScrollView::setZoomScale(float scale) {
    if (m_container->getScale() == scale)
        return;
    // A nonzero touch length means that two fingers have set the centre; otherwise the middle of
    // the view is used.
    const Point center = m_touchLength != 0.0f
                             ? m_touchPoint
                             : convertToWorldSpace(Point(m_viewSize.width * 0.5f, m_viewSize.height * 0.5f));
    const Point oldCenter = m_container->convertToNodeSpace(center);
    m_container->setScale(std::max(m_minScale, std::min(m_maxScale, scale)));
    const Point newCenter = m_container->convertToWorldSpace(oldCenter);
    if (m_delegate)
        m_delegate->scrollViewZoomed(this);
    scrollToOffset(m_container->getPosition() + (center - newCenter), false);
}

// Only scales are multiplied up the parent chain, so rotation does not affect the size. A view 200
// wide at scale 0.5 under a parent at scale 2 is 200 wide here.
Rect ScrollView::getViewRect() {
    const Point origin = convertToWorldSpace(Point(0.0f, 0.0f));
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    for (Node* ancestor = getParent(); ancestor; ancestor = ancestor->getParent()) {
        scaleX *= ancestor->getScaleX();
        scaleY *= ancestor->getScaleY();
    }
    return Rect(origin.x, origin.y, m_viewSize.width * scaleX, m_viewSize.height * scaleY);
}

// Returning true claims the touch. Besides a third touch, one that arrives after a drag has begun
// to move is refused, so a drag cannot turn into a zoom halfway.
bool ScrollView::onTouchBegan(Touch* touch, void*) {
    if (!isVisible())
        return false;
    // One touch drags and two zoom: a third is refused.
    if (m_touches->count() >= kMaxFollowedTouches || m_touchMoved)
        return false;
    const Point inWorld = m_container->convertToWorldSpace(m_container->convertTouchToNodeSpace(touch));
    if (!getViewRect().containsPoint(inWorld))
        return false;
    if (!m_touches->containsObject(touch))
        m_touches->addObject(touch);
    if (m_touches->count() == 1) {
        m_touchPoint = convertTouchToNodeSpace(touch);
        m_touchMoved = false;
        // This flag also makes a running flick stop itself at its next tick, so touching moving
        // content catches it.
        m_dragging = true;
        m_scrollDistance = Point(0.0f, 0.0f);
        m_touchLength = 0.0f;
    } else if (m_touches->count() == 2) {
        auto* first = static_cast<Touch*>(m_touches->objectAtIndex(0));
        auto* second = static_cast<Touch*>(m_touches->objectAtIndex(1));
        m_touchPoint = midpoint(convertTouchToNodeSpace(first), convertTouchToNodeSpace(second));
        // The start length is measured in the container's own coordinates, as onTouchMoved does,
        // so that the two can be compared. Clearing m_dragging turns dragging off, and the finger
        // left after a zoom does not start it again.
        m_touchLength = pointDistance(m_container->convertTouchToNodeSpace(first),
                                      m_container->convertTouchToNodeSpace(second));
        m_dragging = false;
    }
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, void*) {
    if (!isVisible() || !m_touches->containsObject(touch))
        return;
    if (m_touches->count() == 1 && m_dragging) {
        const Point newPoint = convertTouchToNodeSpace(touch);
        Point move = newPoint - m_touchPoint;
        // Only movement along the view's direction counts towards starting a drag, so a sideways
        // slide does not start a vertical one.
        float distance = 0.0f;
        if (m_direction == kDirectionVertical)
            distance = move.y;
        else if (m_direction == kDirectionHorizontal)
            distance = move.x;
        else
            distance = pointLength(move);
        if (!m_touchMoved) {
            // Below the threshold m_touchPoint is left alone, so slow movement adds up from where
            // the finger went down. At 160 DPI a distance of 6 is still too short and 7 starts the
            // drag.
            if (std::fabs(distance / static_cast<float>(getScreenDPI())) < kStartDistanceInches)
                return;
            // The event that starts the drag moves nothing: the content does not jump by the
            // threshold.
            move = Point(0.0f, 0.0f);
        }
        // The reference point is updated even when the finger is outside the view, so the content
        // does not jump when it comes back in.
        m_touchPoint = newPoint;
        m_touchMoved = true;
        if (getViewRect().containsPoint(convertToWorldSpace(newPoint))) {
            if (m_direction == kDirectionVertical)
                move = Point(0.0f, move.y);
            else if (m_direction == kDirectionHorizontal)
                move = Point(move.x, 0.0f);
            // The last step is kept as the starting speed of the flick.
            m_scrollDistance = move;
            scrollToOffset(m_container->getPosition() + move, false);
        }
    } else if (m_touches->count() == 2 && !m_dragging) {
        auto* first = static_cast<Touch*>(m_touches->objectAtIndex(0));
        auto* second = static_cast<Touch*>(m_touches->objectAtIndex(1));
        const float length = pointDistance(m_container->convertTouchToNodeSpace(first),
                                           m_container->convertTouchToNodeSpace(second));
        // Container coordinates shrink as the scale grows, and multiplying by the current scale
        // cancels that. Fingers that go from 100 to 150 apart at scale 1 give 1.5. A further event
        // at the same distance then measures 100 and gives 1.5 × 100 / 100, still 1.5, provided
        // the zoom limits allow it.
        if (m_touchLength != 0.0f)
            setZoomScale(getZoomScale() * length / m_touchLength);
    }
}

// A touch that ends or is cancelled while the view is hidden is forgotten all the same: a view that
// kept it would refuse every touch once shown again. Only a visible view goes on with a flick.
void ScrollView::onTouchEnded(Touch* touch, void*) {
    // The flick is decided before the touch is removed and the flags are cleared, because it
    // depends on both.
    if (m_touches->containsObject(touch)) {
        if (isVisible() && m_touches->count() == 1 && m_touchMoved)
            schedule(static_cast<ScheduleSelector>(&ScrollView::deaccelerateScrolling));
        m_touches->removeObject(touch);
    }
    if (m_touches->count() == 0) {
        m_dragging = false;
        m_touchMoved = false;
    }
}

// A cancelled touch starts no flick, unlike one that ends.
void ScrollView::onTouchCancelled(Touch* touch, void*) {
    m_touches->removeObject(touch);
    if (m_touches->count() == 0) {
        m_dragging = false;
        m_touchMoved = false;
    }
}

// One flick step per tick: move by the current distance, shorten it, then let scrollToOffset clamp
// and report. A step of 20 shrinks to 19, then 18.05, and falls to 1 or less after 59 ticks.
void ScrollView::deaccelerateScrolling(float) {
    if (m_dragging) {
        unschedule(static_cast<ScheduleSelector>(&ScrollView::deaccelerateScrolling));
        return;
    }
    m_container->setPosition(m_container->getPosition() + m_scrollDistance);
    const Point high = m_bounceable ? m_maxInset : maxContainerOffset();
    const Point low = m_bounceable ? m_minInset : minContainerOffset();
    m_scrollDistance = m_scrollDistance * kDeceleration;
    scrollToOffset(m_container->getPosition(), false);
    const Point position = m_container->getPosition();
    // The flick ends when both axes are down to 1 or less, or when a limit is reached on either
    // axis. A bounceable view may overshoot as far as its insets, and relocateContainer then
    // brings it back.
    if ((std::fabs(m_scrollDistance.x) <= 1.0f && std::fabs(m_scrollDistance.y) <= 1.0f) ||
        position.y <= low.y || position.y >= high.y || position.x <= low.x || position.x >= high.x) {
        unschedule(static_cast<ScheduleSelector>(&ScrollView::deaccelerateScrolling));
        relocateContainer(true);
    }
}

// Must be paired with afterDraw. The enclosing clip is saved in this view, so nested views each
// put back the one they found.
void ScrollView::beforeDraw() {
    if (!m_clippingToBounds)
        return;
    EGLViewProtocol* view = engineView();
    if (!view)
        return;
    const Rect frame = getViewRect();
    m_scissorRestored = false;
    if (view->isScissorEnabled()) {
        m_scissorRestored = true;
        m_parentScissorRect = view->getScissorRect();
        if (frame.intersectsRect(m_parentScissorRect)) {
            // The overlap runs from the larger minimum to the smaller maximum. A frame from 0 to
            // 200 inside a clip from 150 to 400 leaves x 150 and width 50.
            const float x = std::max(frame.getMinX(), m_parentScissorRect.getMinX());
            const float y = std::max(frame.getMinY(), m_parentScissorRect.getMinY());
            const float right = std::min(frame.getMaxX(), m_parentScissorRect.getMaxX());
            const float top = std::min(frame.getMaxY(), m_parentScissorRect.getMaxY());
            view->setScissorInPoints(x, y, right - x, top - y);
        }
    } else {
        gl.enable(GL_SCISSOR_TEST);
        view->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

// m_scissorRestored tells whether a clip was already active. If so its rectangle is set again and
// the test stays on for the enclosing view; if not, the test is switched off.
void ScrollView::afterDraw() {
    if (!m_clippingToBounds)
        return;
    EGLViewProtocol* view = engineView();
    if (!view)
        return;
    if (m_scissorRestored)
        view->setScissorInPoints(m_parentScissorRect.origin.x, m_parentScissorRect.origin.y,
                                 m_parentScissorRect.size.width, m_parentScissorRect.size.height);
    else
        gl.disable(GL_SCISSOR_TEST);
}

// The clip is set after the transform and lifted before the grid and matrix are closed, so it
// covers this view's own drawing and its children and nothing that follows.
void ScrollView::visit() {
    if (!isVisible())
        return;
    pushMatrix();
    GridBase* grid = beginGridVisit(true);
    transform();
    beforeDraw();
    Array* children = getChildren();
    if (children && children->count() > 0) {
        uint32_t i = 0;
        // Children with a negative z order are drawn before the view itself. The index carries
        // over to the second loop, so no child is visited twice. This relies on the children being
        // stored in z order.
        for (; i < children->count(); ++i) {
            auto* child = static_cast<Node*>(children->objectAtIndex(i));
            if (!child || child->getZOrder() >= 0)
                break;
            child->visit();
        }
        draw();
        for (; i < children->count(); ++i)
            if (auto* child = static_cast<Node*>(children->objectAtIndex(i)))
                child->visit();
    } else {
        draw();
    }
    afterDraw();
    endGridVisit(grid);
    popMatrix();
}

} // namespace engine::ui
