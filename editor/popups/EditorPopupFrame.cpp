/*
 * Loads the two layout documents an editor popup is framed with and puts them in place.
 * addEditorPopupLayout comes first, because the node it returns is the parent
 * addEditorPopupBackIcon needs. As a child of that node, the back icon slides along with it.
 */
#include "editor/popups/EditorPopupFrame.h"

#include "editor/popups/BackIconTags.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/node/Layer.h"
#include "services/util/LayoutLoading.h"
#include "ui/screens/MenuAnimator.h"

namespace {

constexpr float kSlideOffset = 800.0f;
constexpr float kBackIconInset = 6.0f;

} // namespace

engine::Node* addEditorPopupLayout(engine::Layer* popup, engine::ui::MenuAnimator& slide,
                                   const std::string& file, int32_t tag) {
    engine::Node* layout = loadLayoutFile(file, popup);
    if (!layout)
        return nullptr;
    const engine::Size window = engine::engineWindowSize();
    layout->setPosition(engine::Point(window.width / 2, window.height / 2));
    popup->addChildWithZAndTag(layout, 0, tag);
    // This registers the layout with the animator and no more: the popup starts the slide itself
    // and steps it from its update.
    slide.addAnimatedNode(layout, 0.0f, kSlideOffset);
    return layout;
}

void addEditorPopupBackIcon(engine::Layer* popup, engine::Node* layout, int32_t touchPriority) {
    engine::Node* back = loadLayoutFile("back-icon.ccbi", popup);
    if (!back)
        return;
    const engine::Size window = engine::engineWindowSize();
    // With the anchor at the top left, the position set below is that of the icon's own top-left
    // corner.
    back->setAnchorPoint(engine::Point(0.0f, 1.0f));
    if (auto* menu = dynamic_cast<engine::Menu*>(back->findChildByTag(BackIconTags::kMenu))) {
        menu->setTouchPriority(touchPriority);
        if (auto* item = dynamic_cast<engine::MenuItem*>(menu->findChildByTag(BackIconTags::kItem)))
            item->enlargeHitRect(0.25f);
    }
    // The layout stands at the window's centre, so the corner is half a window away: in a 480 by
    // 320 window the icon goes to (-234, 154).
    back->setPosition(engine::Point(kBackIconInset - window.width / 2, window.height / 2 - kBackIconInset));
    layout->addChildWithZAndTag(back, 10, -1);
    if (engine::Node* hint = back->findChildByTag(BackIconTags::kControllerIcon))
        hint->setVisible(false);
}
