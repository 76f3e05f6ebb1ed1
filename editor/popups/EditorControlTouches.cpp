/*
 * Looks up the targeted handler the touch dispatcher keeps for a control and works on the touches
 * it has claimed. claimedTouchOf reports one such touch, and cancelControlTouches ends the hold of
 * a page's direct children on theirs. No state is kept here: the dispatcher's handlers own it.
 */
#include "editor/popups/EditorControlTouches.h"

#include "engine/core/containers/Array.h"
#include "engine/core/containers/Set.h"
#include "engine/core/input/TargetedTouchHandler.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Layer.h"

#include <vector>

namespace {

engine::TargetedTouchHandler* targetedHandlerOf(engine::TouchDelegate* delegate) {
    // The cast gives null both for a delegate without a handler and for one whose handler is not
    // targeted, so callers need a single test.
    return dynamic_cast<engine::TargetedTouchHandler*>(
        engine::Director::instance()->getTouchDispatcher()->findHandler(delegate));
}

} // namespace

engine::Touch* claimedTouchOf(engine::TouchDelegate* delegate) {
    engine::TargetedTouchHandler* handler = delegate ? targetedHandlerOf(delegate) : nullptr;
    if (!handler || handler->getClaimedTouches()->count() == 0)
        return nullptr;
    return dynamic_cast<engine::Touch*>(handler->getClaimedTouches()->anyObject());
}

void cancelControlTouches(engine::Node* rows) {
    engine::Array* children = rows ? rows->getChildren() : nullptr;
    if (!children)
        return;
    for (engine::Object* object : *children) {
        auto* control = dynamic_cast<engine::Layer*>(object);
        engine::TargetedTouchHandler* handler = control ? targetedHandlerOf(control) : nullptr;
        if (!handler)
            continue;
        // Copied first, because the loop below removes touches from the handler's set, which must
        // not change while it is walked.
        std::vector<engine::Touch*> claimed;
        for (engine::Object* claimedObject : *handler->getClaimedTouches())
            if (auto* touch = dynamic_cast<engine::Touch*>(claimedObject))
                claimed.push_back(touch);
        for (engine::Touch* touch : claimed) {
            // The set may hold the last reference, so this one keeps the touch alive through the
            // cancel and the removal.
            touch->retain();
            control->onTouchCancelled(touch, nullptr);
            handler->getClaimedTouches()->removeObject(touch);
            touch->release();
        }
    }
}
