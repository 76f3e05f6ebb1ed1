/*
 * Shows a dimmed layer with a name centred on it and swaps it for a new main menu when dismissed.
 * Creation runs initWithName, which stores the name and return mode and turns on touch and key
 * input. The three input handlers all lead to close, where the layer puts the menu into its own
 * parent and then leaves it.
 */
#include "menus/front/MenuStandInLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/EngineLog.h"
#include "engine/scene/text/LabelBMFont.h"
#include "menus/common/MenuLayers.h"
#include "menus/front/MainMenuScene.h"
#include "services/localisation/Localisation.h"

MenuStandInLayer* MenuStandInLayer::create(const std::string& name, int32_t returnMode) {
    return engine::initAndAutorelease(new MenuStandInLayer,
                                      [&](MenuStandInLayer* l) { return l->initWithName(name, returnMode); });
}

bool MenuStandInLayer::initWithName(const std::string& name, int32_t returnMode) {
    if (!LayerColor::init()) {
        return false;
    }
    m_name = name;
    m_returnMode = returnMode;
    setColor(engine::Color3B{0, 0, 0});
    setOpacity(150);
    const engine::Size size = engine::engineWindowSize();
    if (engine::LabelBMFont* label = engine::LabelBMFont::create(name, localizedFontFile())) {
        label->setAnchorPoint(engine::Point(0.5f, 0.5f));
        label->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
        addChild(label);
    }
    setTouchMode(kTouchOneByOne);
    setTouchEnabled(true);
    setKeypadEnabled(true);
    engine::engineLog("%s: this screen is not built yet; a stand-in shows its name.", name.c_str());
    return true;
}

void MenuStandInLayer::close() {
    engine::Node* parent = getParent();
    // A further tap or key press, or a call before the layer has a parent, does nothing; without
    // the flag a second menu could be added.
    if (m_closed || !parent) {
        return;
    }
    m_closed = true;
    if (MenuLayers::mainMenu) {
        // With a parent of another type the maker gets a null world. If the maker is unset or
        // returns null, the layer still goes and no menu takes its place.
        auto* scene = dynamic_cast<MainMenuScene*>(parent);
        if (engine::Layer* menu = MenuLayers::mainMenu(scene ? scene->world() : nullptr, m_returnMode)) {
            parent->addChildWithZAndTag(menu, 1, MainMenuScene::kMenuLayerTag);
        }
    }
    // Last: the parent may hold the last reference.
    removeFromParentWithCleanup(true);
}

void MenuStandInLayer::onSystemKey(int code) {
    if (code == 1) {
        close();
    }
}

void MenuStandInLayer::onButtonDown(int, engine::PadButton button) {
    if (button == engine::PadButton::A || button == engine::PadButton::B) {
        close();
    }
}

void MenuStandInLayer::onTouchEnded(engine::Touch*, void*) {
    close();
}
