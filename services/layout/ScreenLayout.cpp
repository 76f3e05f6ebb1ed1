#include "services/layout/ScreenLayout.h"

#include "engine/core/containers/Array.h"
#include "engine/core/math/BoundingCircle.h"
#include "engine/core/runtime/EGLViewProtocol.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "services/controllers/ControllerManager.h"
#include "services/layout/WorldRenderControl.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"
#include "services/util/TextFormat.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <utility>

using engine::Node;
using engine::Point;

namespace {

// The share of a quarter of the view kept free on each side.
constexpr float kSafeMargin = 0.0f;
constexpr float kBodyStart = 100000.0f;
constexpr float kNodeStart = 1e7f;
constexpr int32_t kBadgeHolderTag = 2;
constexpr int32_t kBadgeLabelTag = 555;

engine::Size viewSize() {
    engine::Director* director = engine::Director::instance();
    engine::EGLViewProtocol* view = director ? director->getView() : nullptr;
    return view ? view->getDesignSize() : engine::Size();
}

Bounds startBounds(float start) {
    return Bounds{start, start, -start, -start};
}

void unite(Bounds& bounds, const Bounds& other) {
    bounds.minX = std::min(bounds.minX, other.minX);
    bounds.minY = std::min(bounds.minY, other.minY);
    bounds.maxX = std::max(bounds.maxX, other.maxX);
    bounds.maxY = std::max(bounds.maxY, other.maxY);
}

Bounds boundsOfRect(const engine::Rect& rect) {
    return Bounds{rect.getMinX(), rect.getMinY(), rect.getMaxX(), rect.getMaxY()};
}

template <class Visit> void forEachChild(Node* node, Visit&& visit) {
    engine::Array* children = node->getChildren();
    if (!children)
        return;
    for (uint32_t i = 0; i < children->count(); ++i)
        visit(static_cast<Node*>(children->objectAtIndex(i)));
}

std::function<int32_t()>& shownAchievementCount() {
    static std::function<int32_t()> count;
    return count;
}

} // namespace

float safeAreaLeft() {
    return viewSize().width * kSafeMargin * 0.25f;
}

float safeAreaRight() {
    const float width = viewSize().width;
    return width - width * kSafeMargin * 0.25f;
}

float safeAreaBottom() {
    return viewSize().height * kSafeMargin * 0.25f;
}

float safeAreaTop() {
    const float height = viewSize().height;
    return height - height * kSafeMargin * 0.25f;
}

float safeAreaWidth() {
    const float width = viewSize().width;
    return width - 2.0f * (width * kSafeMargin * 0.25f);
}

float safeAreaHeight() {
    const float height = viewSize().height;
    return height - 2.0f * (height * kSafeMargin * 0.25f);
}

float viewWidth() {
    return viewSize().width;
}

void updateWorldRenderScale(WorldRenderControl& layer) {
    static constexpr float kDesignHeights[] = {0.0f, 320.0f, 544.0f, 640.0f, 720.0f, 1080.0f, 1280.0f};
    const int32_t resolution = resolutionKind;
    const float designHeight = resolution >= 1 && resolution <= 6 ? kDesignHeights[resolution] : 0.0f;
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    if (engine::Director* director = engine::Director::instance())
        director->getFrameSize(frameWidth, frameHeight);
    const float height = viewSize().height;
    const float shown = height > 0.0f ? (1.0f - extraDesignHeight / height) * frameHeight : 0.0f;
    if (shown <= 0.0f)
        return; // no window yet: nothing to scale against
    const float factor = std::min(designHeight / shown, 1.0f);
    for (int32_t index = 0; index < 2; ++index) {
        if (layer.renderScaleFactor(index) != factor)
            layer.setRenderScaleFactor(index, factor);
    }
}

Bounds bodyBounds(const b2Body& body) {
    Bounds bounds = startBounds(kBodyStart);
    for (const b2Fixture* fixture = body.GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        const int32 children = fixture->GetShape()->GetChildCount();
        for (int32 child = 0; child < children; ++child) {
            const b2AABB& box = fixture->GetAABB(child);
            unite(bounds, Bounds{box.lowerBound.x, box.lowerBound.y, box.upperBound.x, box.upperBound.y});
        }
    }
    return bounds;
}

Bounds nodeBounds(Node* node, bool childrenOnly) {
    Bounds bounds = startBounds(kNodeStart);
    if (!node)
        return bounds;
    if (!childrenOnly)
        unite(bounds, boundsOfRect(node->getBoundingBox()));
    forEachChild(node, [&](Node* child) { unite(bounds, nodeTreeBoundsInAncestor(child, node)); });
    return bounds;
}

Bounds nodeTreeBoundsInAncestor(Node* node, Node* ancestor) {
    const engine::Size& size = node->getContentSize();
    const engine::Rect own = engine::rectApplyAffineTransform(
        engine::Rect(0.0f, 0.0f, size.width, size.height), node->getNodeToParentTransform());
    Point low(own.getMinX(), own.getMinY());
    Point high(own.getMaxX(), own.getMaxY());
    for (Node* parent = node->getParent(); parent; parent = parent->getParent()) {
        const engine::AffineTransform transform = parent->getNodeToParentTransform();
        low = engine::pointApplyAffineTransform(low, transform);
        high = engine::pointApplyAffineTransform(high, transform);
        if (parent == ancestor)
            break;
    }
    Bounds bounds{low.x, low.y, high.x, high.y};
    forEachChild(node, [&](Node* child) { unite(bounds, nodeTreeBoundsInAncestor(child, ancestor)); });
    return bounds;
}

Bounds childrenBounds(Node* node, WorldRenderControl& layer) {
    Bounds bounds = startBounds(kNodeStart);
    if (!node)
        return bounds;
    forEachChild(node, [&](Node* child) {
        Bounds box;
        layer.childBounds(child, box.minX, box.minY, box.maxX, box.maxY);
        unite(bounds, box);
    });
    return bounds;
}

Circle polygonBoundingCircle(const std::vector<Point>& points) {
    Circle circle;
    engine::boundingCircleOfPoints(points, circle.centre, circle.radius);
    return circle;
}

float fitScale(Node* node, Node* target) {
    const engine::Size& own = node->getContentSize();
    const engine::Size& wanted = target->getContentSize();
    return std::min(wanted.width / own.width, wanted.height / own.height);
}

float scaleToFitWidth(Node* node, float maxWidth) {
    const float contentWidth = node->getContentSize().width;
    if (node->getBoundingBox().size.width > maxWidth && contentWidth > 0.0f)
        return maxWidth / contentWidth;
    return 1.0f;
}

void shrinkToWidth(Node* node, bool xOnly, float maxWidth) {
    const float contentWidth = node->getContentSize().width;
    if (!(node->getBoundingBox().size.width > maxWidth && contentWidth > 0.0f))
        return;
    if (xOnly)
        node->setScaleX(maxWidth / contentWidth);
    else
        node->setScale(maxWidth / contentWidth);
}

void setControllerButtonIcon(engine::Sprite* sprite, int32_t index) {
    if (!sprite)
        return;
    if (connectedControllerCount <= 0)
        sprite->setVisible(false);
    const std::string name = formatString("UI Assets/controller-xbox-%d.png", index);
    if (engine::SpriteFrame* frame = engine::SpriteFrameCache::instance()->findFrame(name))
        sprite->setDisplayFrame(frame);
}

void addPlayerFrames(Node* node, float inset) {
    if (!node)
        return;
    struct Corner {
        bool right, top;
        float anchorX, anchorY; // before the inset
        float insetX, insetY;   // the inset's sign on each anchor coordinate
        bool flipX, flipY;
    };
    static constexpr Corner kCorners[] = {
        {true, true, 0.9f, 0.89f, 1.0f, 1.0f, false, false},
        {true, false, 0.9f, 0.11f, 1.0f, -1.0f, false, true},
        {false, false, 0.1f, 0.11f, -1.0f, -1.0f, true, true},
        {false, true, 0.1f, 0.89f, -1.0f, 1.0f, true, false},
    };
    const engine::Size& size = node->getContentSize();
    for (const Corner& corner : kCorners) {
        engine::Sprite* frame = engine::Sprite::createWithFrameName("UI Assets/mp-character-frame.png");
        if (!frame)
            return;
        const engine::Size& frameSize = frame->getContentSize();
        frame->setScaleX(size.width * 0.5f / (frameSize.width * (inset + 0.89f)));
        frame->setScaleY(size.height * 0.5f / (frameSize.height * (inset + 0.88f)));
        frame->setPosition(Point(corner.right ? size.width : 0.0f, corner.top ? size.height : 0.0f));
        frame->setAnchorPoint(
            Point(corner.anchorX + corner.insetX * inset, corner.anchorY + corner.insetY * inset));
        frame->setFlipX(corner.flipX);
        frame->setFlipY(corner.flipY);
        node->addChildWithZ(frame, 1);
    }
}

void setShownAchievementCount(std::function<int32_t()> count) {
    shownAchievementCount() = std::move(count);
}

void refreshAchievementBadge(Node* node) {
    Node* holder = node ? node->findChildByTag(kBadgeHolderTag) : nullptr;
    if (!holder)
        return;
    const int32_t count = shownAchievementCount() ? shownAchievementCount()() : 0;
    Node* existing = holder->findChildByTag(kBadgeLabelTag);
    if (count == 0) {
        if (existing)
            holder->removeChildWithCleanup(existing, true);
        holder->setVisible(false);
        return;
    }
    holder->setVisible(true);
    const std::string text = formatString("%d", count);
    auto* label = dynamic_cast<engine::LabelBMFont*>(existing);
    const bool isNew = !label;
    if (isNew) {
        label = engine::LabelBMFont::create(text, localizedFontFile());
        if (!label)
            return;
    } else {
        label->setText(text);
    }
    label->setScale(0.3f);
    const engine::Size& size = holder->getContentSize();
    label->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
    if (isNew)
        holder->addChildWithZAndTag(label, 0, kBadgeLabelTag);
}

engine::Sprite* createEditorDeleteSprite(const engine::Point& anchor) {
    engine::SpriteFrame* frame = engine::SpriteFrameCache::instance()->findFrame("editor/delete-on.png");
    if (!frame)
        return nullptr;
    engine::Sprite* sprite = engine::Sprite::createWithFrame(frame);
    if (!sprite)
        return nullptr;
    sprite->retain();
    sprite->setAnchorPoint(anchor);
    return sprite;
}
