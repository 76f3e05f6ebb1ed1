/*
 * Stores a frame list with its timing and sums the frames' delay units at init, so that
 * getDuration is a single multiplication. makeCopy runs the same init on a new object.
 */
#include "engine/scene/sprites/Animation.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/sprites/AnimationFrame.h"

namespace engine {

Animation::~Animation() {
    if (m_frames)
        m_frames->release();
}

Animation* Animation::create(Array* frames, float delayPerUnit, uint32_t loops) {
    return initAndAutorelease(new Animation(), [&](Animation* animation) {
        return animation->initWithAnimationFrames(frames, delayPerUnit, loops);
    });
}

bool Animation::initWithAnimationFrames(Array* frames, float delayPerUnit, uint32_t loops) {
    m_delayPerUnit = delayPerUnit;
    m_loops = loops;
    // Null frames give an empty array, so the loop below has an array to walk.
    setFrames(frames ? Array::createWithArray(frames) : Array::create());
    for (Object* object : *m_frames) {
        if (auto* frame = dynamic_cast<AnimationFrame*>(object))
            m_totalDelayUnits += frame->getDelayUnits();
    }
    return true;
}

Object* Animation::makeCopy(CopyTarget* /*target*/) {
    auto* copy = new Animation();
    copy->initWithAnimationFrames(m_frames, m_delayPerUnit, m_loops);
    // The init takes no restore flag, so it is carried over separately.
    copy->setRestoreOriginalFrame(m_restoreOriginalFrame);
    return copy;
}

float Animation::getDuration() const {
    // Covers one pass without the loop count: 4 units of 0.25 seconds last 1 second.
    return m_totalDelayUnits * m_delayPerUnit;
}

void Animation::setFrames(Array* frames) {
    assignRetained(m_frames, frames);
}

} // namespace engine
