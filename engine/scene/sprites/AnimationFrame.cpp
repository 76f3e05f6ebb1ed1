/*
 * Holds a sprite frame and its user data by reference count: the setters take a reference, the
 * destructor gives it back, and both initialisation and copying go through those setters.
 */
#include "engine/scene/sprites/AnimationFrame.h"

#include "engine/core/containers/Dictionary.h"
#include "engine/scene/sprites/SpriteFrame.h"

namespace engine {

AnimationFrame::~AnimationFrame() {
    if (m_spriteFrame)
        m_spriteFrame->release();
    if (m_userInfo)
        m_userInfo->release();
}

Object* AnimationFrame::makeCopy(CopyTarget* /*target*/) {
    auto* copy = new AnimationFrame();
    SpriteFrame* spriteFrame = m_spriteFrame ? static_cast<SpriteFrame*>(m_spriteFrame->copy()) : nullptr;
    Dictionary* userInfo = m_userInfo ? static_cast<Dictionary*>(m_userInfo->copy()) : nullptr;
    copy->initWithSpriteFrame(spriteFrame, m_delayUnits, userInfo);
    // The new frame took its own references in initWithSpriteFrame, so those from copy() are
    // dropped here; without this the copies would never be freed.
    if (spriteFrame)
        spriteFrame->release();
    if (userInfo)
        userInfo->release();
    return copy;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* spriteFrame) {
    // Setting the same object again leaves its reference count alone.
    if (spriteFrame != m_spriteFrame)
        assignRetained(m_spriteFrame, spriteFrame);
}

void AnimationFrame::setUserInfo(Dictionary* userInfo) {
    if (userInfo != m_userInfo)
        assignRetained(m_userInfo, userInfo);
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, Dictionary* userInfo) {
    setSpriteFrame(spriteFrame);
    setDelayUnits(delayUnits);
    setUserInfo(userInfo);
    return true;
}

} // namespace engine
