#include "services/layout/MenuBoxNode.h"

#include "engine/core/base/Create.h"
#include "engine/scene/sprites/Sprite.h"

#include <iterator>

using engine::Point;

namespace {

struct BoxStyle {
    float rotation;
    int32_t pieces; // 4 a whole frame, 2 its top half, 1 one quarter
    float scaleX;
    float scaleY;
    float offset; // of each corner piece from the centre, in points
};

constexpr BoxStyle kStyles[] = {
    {90.0f, 4, 0.8579f, 1.0f, 10.0f},       {0.0f, 4, 1.0f, 1.0f, 10.0f},
    {90.0f, 4, 0.3036f, 0.3455f, 2.0f},     {0.0f, 4, 0.22077793f, 0.20099807f, 2.0f},
    {90.0f, 4, 0.310464f, 0.38696f, 10.0f}, {0.0f, 2, 0.2145f, 0.1829f, 10.0f},
    {90.0f, 4, 0.68632f, 0.8f, 10.0f},      {90.0f, 4, 0.815005f, 0.95f, 10.0f},
    {90.0f, 4, 0.68632f, 0.8f, 10.0f},      {0.0f, 1, 0.2f, 0.2f, 0.0f},
    {0.0f, 2, 0.2645f, 0.1829f, 10.0f},
};

// One piece: anchor, mirroring and the signs of its offset from the centre.
struct Piece {
    float anchorX, anchorY;
    bool flipX, flipY;
    float signX, signY;
};

constexpr Piece kWholeFrame[] = {
    {1.0f, 0.0f, false, false, 1.0f, -1.0f},
    {0.0f, 0.0f, true, false, -1.0f, -1.0f},
    {1.0f, 1.0f, false, true, 1.0f, 1.0f},
    {0.0f, 1.0f, true, true, -1.0f, 1.0f},
};
constexpr Piece kTopHalf[] = {
    {1.0f, 1.0f, false, true, 1.0f, 0.0f},
    {0.0f, 1.0f, true, true, -1.0f, 0.0f},
};
constexpr Piece kOneQuarter[] = {
    {1.0f, 0.0f, false, false, 0.0f, 0.0f},
};

} // namespace

MenuBoxNode* MenuBoxNode::create(int32_t style) {
    return engine::initAndAutorelease(new MenuBoxNode(),
                                      [&](MenuBoxNode* node) { return node->init(style); });
}

bool MenuBoxNode::init(int32_t style) {
    if (!Node::init())
        return false;
    if (style < 0 || style >= static_cast<int32_t>(std::size(kStyles)))
        return true;
    const BoxStyle& box = kStyles[style];
    setRotation(box.rotation);
    const Piece* pieces = box.pieces == 4 ? kWholeFrame : box.pieces == 2 ? kTopHalf : kOneQuarter;
    engine::Sprite* last = nullptr;
    for (int32_t i = 0; i < box.pieces; ++i) {
        const Piece& piece = pieces[i];
        engine::Sprite* sprite = engine::Sprite::createWithFrameName("obstacles/menu-box.png");
        if (!sprite)
            return true; // the frame is not loaded: an empty box
        sprite->setAnchorPoint(Point(piece.anchorX, piece.anchorY));
        sprite->setScaleX(box.scaleX);
        sprite->setScaleY(box.scaleY);
        sprite->setFlipX(piece.flipX);
        sprite->setFlipY(piece.flipY);
        sprite->setPosition(Point(piece.signX * box.offset, piece.signY * box.offset));
        addChild(sprite);
        last = sprite;
    }
    const engine::Rect bounds = last->getBoundingBox();
    setContentSize(engine::Size(bounds.size.width * 2.0f, bounds.size.height * 2.0f));
    return true;
}

void SmoothedCamera::snapshot() {
    smoothedA = pointA;
    smoothedB = pointB;
}

void SmoothedCamera::smooth() {
    const float keep = 1.0f - factor;
    smoothedA.x = pointA.x * factor + smoothedA.x * keep;
    smoothedA.y = pointA.y * factor + smoothedA.y * keep;
    smoothedB.x = pointB.x * factor + smoothedB.x * keep;
    smoothedB.y = pointB.y * factor + smoothedB.y * keep;
}
