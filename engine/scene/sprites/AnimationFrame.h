#pragma once

#include "engine/core/base/Object.h"

namespace engine {

class Dictionary;
class SpriteFrame;

// One step of a frame-by-frame animation: a sprite frame shown for a number of delay units, with an
// optional dictionary of user data.
class AnimationFrame : public Object {
public:
    AnimationFrame() = default;
    ~AnimationFrame() override;

    // A new frame (reference count 1) holding copies of the sprite frame and of the user info.
    Object* makeCopy(CopyTarget* target) override;

    virtual SpriteFrame* getSpriteFrame() const { return m_spriteFrame; }
    // The setters retain the new object and release the old one.
    virtual void setSpriteFrame(SpriteFrame* spriteFrame);
    virtual float getDelayUnits() const { return m_delayUnits; }
    virtual void setDelayUnits(float delayUnits) { m_delayUnits = delayUnits; }
    virtual Dictionary* getUserInfo() const { return m_userInfo; }
    virtual void setUserInfo(Dictionary* userInfo);

    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, Dictionary* userInfo);

private:
    SpriteFrame* m_spriteFrame = nullptr;
    float m_delayUnits = 0.0f;
    Dictionary* m_userInfo = nullptr;
};

} // namespace engine
