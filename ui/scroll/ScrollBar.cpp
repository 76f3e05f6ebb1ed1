/*
 * Shows a scroll bar over a scroll view and keeps its thumb in step with the view's offset.
 * Attaching sizes the parts, puts the bar into the view's parent and makes it the view's delegate,
 * so track and thumb have to be set before. Each scroll then moves the thumb, restores full
 * opacity and restarts the idle time that update counts towards the fade, and every delegate call
 * is passed on to the delegate found at attaching.
 */
#include "ui/scroll/ScrollBar.h"

#include "engine/core/base/Create.h"
#include "ui/actions/FadeOutTree.h"
#include "ui/actions/SubtreeOpacity.h"
#include "ui/scroll/ScrollView.h"

#include <algorithm>
#include <climits>

namespace engine::ui {

namespace {

void replace(Node*& field, Node* node) {
    if (field == node)
        return;
    // The new node is retained before the old one is released, in case the old one holds the last
    // reference to it.
    if (node)
        node->retain();
    if (field)
        field->release();
    field = node;
}

} // namespace

ScrollBar::~ScrollBar() {
    replace(m_track, nullptr);
    replace(m_nineSliceThumb, nullptr);
    replace(m_spriteThumb, nullptr);
}

ScrollBar* ScrollBar::create(Node* nineSliceThumb) {
    return initAndAutorelease(new ScrollBar(), [&](ScrollBar* bar) {
        return bar->initWithNineSliceThumb(nullptr, nineSliceThumb);
    });
}

bool ScrollBar::initWithNineSliceThumb(Node* track, Node* thumb) {
    return initWithThumbs(track, thumb, nullptr);
}

bool ScrollBar::initWithSpriteThumb(Node* track, Node* thumb) {
    return initWithThumbs(track, nullptr, thumb);
}

bool ScrollBar::initWithThumbs(Node* track, Node* nineSliceThumb, Node* spriteThumb) {
    if (!Layer::init())
        return false;
    // The anchor must count, because attachToScrollView places the bar by the middle of its right
    // edge.
    setIgnoreAnchorForPosition(false);
    setTrack(track);
    setNineSliceThumb(nineSliceThumb);
    setSpriteThumb(spriteThumb);
    scheduleUpdate();
    return true;
}

void ScrollBar::setTrack(Node* track) {
    replace(m_track, track);
}

void ScrollBar::setNineSliceThumb(Node* thumb) {
    replace(m_nineSliceThumb, thumb);
}

void ScrollBar::setSpriteThumb(Node* thumb) {
    replace(m_spriteThumb, thumb);
}

void ScrollBar::attachToScrollView(ScrollView* view, float m1, float, float m3, float m4) {
    // The bar becomes a sibling of the view, so a view without a parent cannot take one.
    if (!view || !view->getParent())
        return;
    m_horizontal = false;
    const Point origin = nodeOriginInParent(view);
    const Size viewSize = view->getViewSize();
    const Size content = view->getContainer()->getContentSize();

    float barWidth = 0.0f;
    if (m_track)
        barWidth = m_track->getContentSize().width;
    else if (m_nineSliceThumb)
        barWidth = m_nineSliceThumb->getContentSize().width;
    // Only the sum of m1 and m4 matters, as the bar is centred on the view: with a height of 400,
    // 10 and 30 give a bar of 360 with 20 free at either end.
    const Size barSize(barWidth, viewSize.height - m1 - m4);
    setContentSize(barSize);
    setAnchorPoint(Point(1.0f, 0.5f));
    setPosition(Point(origin.x + viewSize.width - m3, viewSize.height * 0.5f + origin.y));
    view->getParent()->addChildWithZ(this, INT_MAX);

    // A sprite thumb keeps its own height, while a nine-slice shows the visible share: a view of
    // 400 over content of 1000 with a bar of 360 gives 0.4 * 360 = 144. Content shorter than the
    // view fills the bar and no more.
    float thumbHeight = barSize.height;
    if (m_spriteThumb)
        thumbHeight = m_spriteThumb->getContentSize().height;
    else if (content.height > 0.0f)
        thumbHeight = std::min(viewSize.height / content.height, 1.0f) * barSize.height;

    if (m_track) {
        m_track->setContentSize(barSize);
        m_track->setPosition(Point(barSize.width * 0.5f, barSize.height * 0.5f));
        addChild(m_track);
    }
    const Point thumbPosition(barSize.width * 0.5f, barSize.height - thumbHeight * 0.5f);
    if (m_nineSliceThumb) {
        m_nineSliceThumb->setContentSize(Size(barSize.width, thumbHeight));
        m_nineSliceThumb->setPosition(thumbPosition);
        addChild(m_nineSliceThumb);
    } else if (m_spriteThumb) {
        m_spriteThumb->setPosition(thumbPosition);
        addChild(m_spriteThumb);
    }
    updateThumb(view);
    // Attach a bar only once: a second time it would find itself here and pass calls to itself
    // without end.
    m_previousDelegate = view->getDelegate();
    view->setDelegate(this);
}

void ScrollBar::updateThumb(ScrollView* view) {
    Node* moving = thumb();
    if (!view || !moving)
        return;
    const Point p = view->getContainer()->getPosition();
    const Size v = view->getViewSize();
    const Size s = view->getContainer()->getContentSize();
    float ratio = 0.0f;
    float d = 0.0f;
    if (m_horizontal) {
        d = v.width - s.width;
        if (d != 0.0f)
            ratio = -(p.x - d) / d;
    } else if (view->getOffsetFromTop() == 1) {
        // Here the container's y runs from 0 at the top up to d at the end of the content.
        d = s.height - v.height;
        if (d != 0.0f)
            ratio = p.y / d;
    } else {
        // Here d is negative for long content: with 400 and 1000 it is -600, so y = -600 gives 0,
        // the top, and y = 0 gives 1, the bottom.
        d = v.height - s.height;
        if (d != 0.0f)
            ratio = -(p.y - d) / d;
    }
    // Content exactly as long as the view has nowhere to scroll: the thumb stays at the top.
    ratio = std::max(0.0f, std::min(1.0f, ratio));
    const Size bar = getContentSize();
    const float thumbHeight = moving->getContentSize().height;
    // Positions are centres with y upwards: a thumb of 144 in a bar of 360 moves from 288 at ratio
    // 0 to 72 at ratio 1.
    moving->setPosition(
        Point(bar.width * 0.5f, bar.height - (bar.height - thumbHeight) * ratio - thumbHeight * 0.5f));
}

void ScrollBar::update(float dt) {
    // Once the fade has started nothing is counted until a scroll clears m_faded, so the fade is
    // not started twice.
    if (!m_autoHide || m_faded)
        return;
    m_idleTime += dt;
    if (m_idleTime >= kIdleSeconds) {
        Action* fade = FadeOutTree::create(kFadeSeconds);
        fade->setTag(kFadeActionTag);
        runAction(fade);
        m_faded = true;
    }
}

void ScrollBar::scrollViewScrolled(ScrollView* view) {
    updateThumb(view);
    // The fade has to stop before the opacity is restored, or it would go on lowering it.
    stopActionByTag(kFadeActionTag);
    setSubtreeOpacity(this, 255);
    m_idleTime = 0.0f;
    m_faded = false;
    if (m_previousDelegate)
        m_previousDelegate->scrollViewScrolled(view);
}

// Zooming and the end of an animation are only passed on; neither moves the thumb nor restarts the
// idle time.
void ScrollBar::scrollViewZoomed(ScrollView* view) {
    if (m_previousDelegate)
        m_previousDelegate->scrollViewZoomed(view);
}

void ScrollBar::scrollViewAnimationEnded(ScrollView* view) {
    if (m_previousDelegate)
        m_previousDelegate->scrollViewAnimationEnded(view);
}

} // namespace engine::ui
