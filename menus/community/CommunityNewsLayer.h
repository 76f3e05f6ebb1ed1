#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "engine/scene/node/Layer.h"
#include "engine/scene/textures/Color4B.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/screens/MenuPadNavigator.h"

#include <cstdint>
#include <string>

class OnlineContent;

namespace engine {
class LayerColor;
class Touch;
} // namespace engine

// The popup of one news feed's current item (0 level world, 1 editor, 2 main menu, 3 pause): its
// picture from the cache folder over a veil in the colour of the time of day, and behind the picture
// its action: a web page through the system's opener, or a feed of community levels on the
// community's page 2 (only while the community scene runs). Opening the popup with its picture
// marks the item as seen. It slides in from above, claims every touch, and closes by back, its close
// button or a tap outside the picture; it is the director's overlay node when there was none.
class CommunityNewsLayer : public engine::Layer,
                           public engine::ui::MenuAnimator,
                           public engine::ui::LayoutSelectorResolver,
                           public engine::ui::MenuPadNavigator {
public:
    static constexpr int32_t kFrameTag = 20;
    static constexpr int32_t kPictureTag = 1000;
    // The close button's menu and, in it, its item.
    static constexpr int32_t kCloseMenuTag = 10;
    static constexpr int32_t kCloseButtonTag = 10;
    // A popup over the news, which holds its menu still.
    static constexpr int32_t kPopupTag = 500;
    static constexpr int32_t kFrameItem = 1000;
    static constexpr int32_t kCloseItem = 1001;

    // The online content the popup reads; the program's while null (tests set their own).
    static inline OnlineContent* onlineContent = nullptr;

    static CommunityNewsLayer* create(int32_t feed);
    ~CommunityNewsLayer() override;

    // The veil's colour by the time of day (0 dawn, 1 day, 2 dusk, any other the night's).
    static engine::Color4B tintFor(TimeOfDay timeOfDay);

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    void update(float dt) override;
    void closePressed(engine::Object* sender = nullptr);
    void openNewsItem();

    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onPadItemActivated(int tag, engine::PadButton key) override;
    void onMenuAnimationFinished(int direction) override;

    int32_t feed() const { return m_feed; }
    engine::Node* layoutRoot() const { return m_root; }
    engine::LayerColor* veil() const { return m_veil; }
    engine::Node* frame() const;
    engine::Node* closeButton() const;
    engine::Node* picture() const;
    bool pressed() const { return m_pressed; }

private:
    CommunityNewsLayer() = default;
    bool initWith(int32_t feed);
    void showPicture();
    void close();
    bool inFrame(engine::Touch* touch) const;

    engine::Node* m_root = nullptr;
    engine::LayerColor* m_veil = nullptr;
    bool m_pressed = false;
    int32_t m_feed = -1;
    std::string m_platform;
};
