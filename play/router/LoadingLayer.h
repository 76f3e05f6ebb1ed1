#pragma once

#include "engine/core/input/InputEvent.h"
#include "engine/scene/node/Layer.h"
#include "play/screens/SceneRouter.h"
#include "services/util/XmlAttributes.h"

#include <cstdint>

class LevelInfo;
class World;

namespace engine {
class Sprite;
}

// The full-screen layer a loading scene shows while it prepares the next screen: a turning shredder,
// "LOADING" (or "DOWNLOADING"), the "SURVIVING_TIP" title and one tip of "tips.xml" that suits the
// level about to start, with its picture when it has one. With that content it stays at least
// 2.5 s, unless a touch or any button cuts the wait; without content it is empty and waits for
// nothing. It swallows every touch, so nothing under the loading screen receives one. Back (Escape,
// pad B, the system's back key) gives up the loading scene's running download and leaves for the
// menu.
class LoadingLayer : public engine::Layer {
public:
    // Child tags.
    enum : int32_t { TagShredder = 1, TagCaption, TagTitle, TagTipPicture, TagTipText };
    // The controller code of Back (pad B, and Escape through the key bindings).
    static constexpr engine::PadButton kBackButton = engine::PadButton::B;

    static LoadingLayer* create(bool content, bool downloading, World* world, SceneKind targetKind);
    ~LoadingLayer() override;

    float shownTime() const { return m_shownTime; }
    float minDisplayTime() const { return m_minDisplayTime; }
    engine::Sprite* shredder() const { return m_shredder; }

    void update(float dt) override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onSystemKey(int code) override;
    // Every child that has an opacity takes it.
    virtual void setOpacity(uint8_t opacity);
    // The shredder's, 0 without one.
    virtual uint8_t getOpacity() const;

    // The tip list for the target: the editor's hints, the "rerun" tips of a level played again,
    // else the "flow" tips. Null without a tips document.
    static const XmlNode* tipList(SceneKind targetKind, const LevelInfo* info);
    // The tip shown from the list: the one the seed draws, or the first after it (round the list)
    // that the level does not filter out; null when the list has none that suits.
    static const XmlNode* chooseTip(const XmlNode* list, const LevelInfo* info, uint32_t seed);
    static bool isFilteredOut(const XmlNode* tip, const LevelInfo* info);

private:
    bool initWithContent(bool content, bool downloading, World* world, SceneKind targetKind);
    void addTip(const XmlNode* tip);
    void back();

    float m_shownTime = 0.0f;
    float m_minDisplayTime = 0.0f;
    engine::Sprite* m_shredder = nullptr;
};
