/*
 * Manages the reference an animated value holds on its sprite frame: the setter swaps the retained
 * frame and the destructor releases the last one.
 */
#include "ui/reader/LayoutAnimatedValue.h"

#include "engine/core/base/Create.h"
#include "engine/scene/sprites/SpriteFrame.h"

namespace engine::ui {

LayoutAnimatedValue::~LayoutAnimatedValue() {
    if (frame)
        frame->release();
}

LayoutAnimatedValue* LayoutAnimatedValue::create() {
    return initAndAutorelease(new LayoutAnimatedValue(), alreadyInitialised);
}

void LayoutAnimatedValue::setFrame(SpriteFrame* value) {
    assignRetained(frame, value);
}

} // namespace engine::ui
