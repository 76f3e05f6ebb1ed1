#pragma once

#include "engine/scene/node/Layer.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/scroll/ScrollViewDelegate.h"

#include <cstdint>
#include <string>

namespace engine::ui {
class ControlSlider;
class ControlToggle;
class ScrollView;
} // namespace engine::ui

// The editor's settings panel ("editor-menu-settings.ccbi"), opened over the editor menu (its parent,
// an EditorSubMenuHost): the UI scale, the clone offset and whether the property panel shows every
// property, in a scrolling list. Changes are live at once; the file is written when the panel is
// left through its back icon or the back key, and only when something changed. The UI scale
// resizes the panels only at the next return to editing.
//
// The panel takes every touch outside its inner area, so the editor below cannot be touched while
// it is open. Once a drag scrolls the list, the controls let go of their touches.
class EditorSettingsLayer : public engine::Layer,
                            public engine::ui::LayoutSelectorResolver,
                            public engine::ui::MenuAnimator,
                            public engine::ui::ScrollViewDelegate {
public:
    static constexpr int32_t kFrameTag = 100;
    static constexpr int32_t kTitleTag = 1;
    static constexpr int32_t kInnerAreaTag = 10000;
    static constexpr int32_t kTouchPriority = -228;
    static constexpr int32_t kBackMenuTouchPriority = -328;
    static constexpr int32_t kScrollTouchPriority = -118;
    static constexpr int32_t kControlTouchPriority = -123;

    // The flags belong to the editor's controller (the advanced-property flag and the
    // tutorial-completed byte); they must outlive the panel.
    static EditorSettingsLayer* create(bool& advancedProperties, bool& tutorialCompleted);

    void backPressed(engine::Object* sender);
    void onUiScaleChanged(engine::Object* sender, uint32_t events);
    void onCloneOffsetChanged(engine::Object* sender, uint32_t events);
    void onAdvancedPropertiesToggled(engine::Object* sender, uint32_t events);

    void buildRows();
    // Every control of the list lets go of the touches it follows.
    void cancelMenuTouches();

    void update(float dt) override;
    void onMenuAnimationFinished(int direction) override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonUp(int player, engine::PadButton button) override;
    void scrollViewScrolled(engine::ui::ScrollView* view) override;
    void scrollViewZoomed(engine::ui::ScrollView*) override {}
    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    engine::Node* root() const { return m_root; }
    engine::Node* rows() const { return m_rows; }
    engine::ui::ScrollView* scrollView() const { return m_scrollView; }
    engine::ui::ControlSlider* uiScaleSlider() const { return m_uiScaleSlider; }
    engine::ui::ControlSlider* cloneOffsetSlider() const { return m_cloneOffsetSlider; }
    engine::ui::ControlToggle* advancedToggle() const { return m_advancedToggle; }
    bool dragCancelledControls() const { return m_dragged; }

private:
    EditorSettingsLayer(bool& advancedProperties, bool& tutorialCompleted)
        : m_advancedProperties(advancedProperties), m_tutorialCompleted(tutorialCompleted) {}
    bool init() override;
    engine::Node* innerArea() const;
    // Saves when something changed and slides out; nothing while the panel slides.
    void close();

    bool& m_advancedProperties;
    bool& m_tutorialCompleted;
    engine::Node* m_root = nullptr;
    engine::Node* m_rows = nullptr;
    engine::ui::ScrollView* m_scrollView = nullptr;
    engine::ui::ControlSlider* m_uiScaleSlider = nullptr;
    engine::ui::ControlSlider* m_cloneOffsetSlider = nullptr;
    engine::ui::ControlToggle* m_advancedToggle = nullptr;
    bool m_dragged = false;
};
