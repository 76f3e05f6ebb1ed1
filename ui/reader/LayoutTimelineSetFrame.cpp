/*
 * Hands a stored sprite frame to the target sprite when the action updates. Each action holds its
 * own reference to the frame, taken through assignRetained in create and makeCopy and given back
 * by the destructor, so an original and its copy may die in either order.
 */
#include "ui/reader/LayoutTimelineSetFrame.h"

#include "engine/core/base/Create.h"
#include "engine/scene/actions/ActionCopy.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"

namespace engine::ui {

LayoutTimelineSetFrame::~LayoutTimelineSetFrame() {
    if (m_frame)
        m_frame->release();
}

LayoutTimelineSetFrame* LayoutTimelineSetFrame::create(SpriteFrame* frame) {
    return initAndAutorelease(new LayoutTimelineSetFrame(), [&](LayoutTimelineSetFrame* action) {
        assignRetained(action->m_frame, frame);
        return true;
    });
}

Object* LayoutTimelineSetFrame::makeCopy(CopyTarget* target) {
    CopyTarget own;
    auto* copy = copyObject<LayoutTimelineSetFrame>(target, own);
    InstantAction::makeCopy(target);
    assignRetained(copy->m_frame, m_frame);
    return copy;
}

void LayoutTimelineSetFrame::update(float) {
    // The dynamic cast gives null for a null target as well as for a node that is no sprite.
    if (auto* sprite = dynamic_cast<Sprite*>(static_cast<Node*>(m_target)); sprite && m_frame)
        sprite->setDisplayFrame(m_frame);
}

} // namespace engine::ui
