/*
 * Shared helpers that fill in the pause layouts and look up the objects those layouts depend on.
 * Nodes are found by tag, and a missing one is skipped, so a helper can run on a layout that lacks
 * some of them. Text goes in through setLabel; the button fitters work from a label already in
 * place, so they belong after it. The lookups at the end go from a world or scene to its save,
 * render layer and HUD, and answer questions about the input and the level.
 */
#include "menus/pause/PauseMenuTexts.h"

#include "engine/core/containers/Array.h"
#include "engine/core/input/InputEventQueue.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelTTF.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "menus/common/MenuColors.h"
#include "menus/common/MenuTexts.h"
#include "menus/pause/PauseMenuTags.h"
#include "online/content/OnlineContent.h"
#include "play/render/WorldRenderLayer.h"
#include "play/screens/GameHudLayer.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/util/TextFormat.h"
#include "ui/reader/LayoutNodeLoader.h"
#include "ui/screens/LabelFitting.h"

#include <algorithm>
#include <array>

const engine::Color3B PauseMenuTexts::warm = kMenuWarmColour;
const engine::Color3B PauseMenuTexts::muted = kMenuMutedColour;

// The caller's array must hold three flags, one per mission. Mission 1, for example, uses the egg
// with tag 1 and the text with tag 4.
void PauseMenuTexts::showMissions(engine::Node* root, const LevelInfo& info, const bool completed[3]) {
    if (!root) {
        return;
    }
    for (int32_t i = 0; i < 3; ++i) {
        if (auto* egg = dynamic_cast<engine::Sprite*>(root->findChildByTag(PauseMissionTags::kFirstEgg + i));
            egg && completed[i]) {
            // An unfinished mission keeps the egg picture the layout gave it, and so does a
            // completed one whose frame is not in the cache.
            if (engine::SpriteFrame* frame =
                    engine::SpriteFrameCache::instance()->findFrame("UI Assets/egg.png")) {
                egg->setDisplayFrame(frame);
            }
        }
    }
    // A text the layout lacks stays null in its slot, and the array is passed on with that gap.
    // Fitting waits until all three are filled because it takes them together.
    std::array<engine::Node*, 3> texts{};
    for (int32_t i = 0; i < 3; ++i) {
        texts[static_cast<size_t>(i)] =
            setLabel(root, PauseMissionTags::kFirstText + i, missionText(info, i), 0.0f);
        if (engine::Node* text = texts[static_cast<size_t>(i)]) {
            text->setAnchorPoint(engine::Point(0.5f, 0.5f));
            setColour(text, completed[i] ? warm : muted);
        }
    }
    fitMissionTexts(texts);
}

// Works in one of two ways: a built-in level has a translated title put into the layout's label,
// while any other level gets a new label showing its own name.
void PauseMenuTexts::showLevelTitle(engine::Node* root, int32_t tag, World& world, float trueTypeSize) {
    engine::Node* label = root ? root->findChildByTag(tag) : nullptr;
    if (!label || !world.levelInfo()) {
        return;
    }
    const int32_t level = world.levelId();
    const bool online = OnlineContent::instance().isOnlineLevel(level, world.levelInfo()->mode());
    // Level 12 of pack 3 looks up LEVEL_12; an online or user level, or one from pack 4 upwards,
    // goes on to the name below.
    if (world.levelInfo()->packId() < 4 && !online && !world.levelInfo()->userLevel()) {
        setLabel(root, tag, localizedText("LEVEL_" + std::to_string(level)), 300.0f);
        return;
    }
    const std::string name = world.m_level ? world.m_level->name() : std::string();
    engine::LabelTTF* title = engine::LabelTTF::create(name, engine::ui::kLayoutTrueTypeFont, trueTypeSize);
    // Tested before anything is changed, so on failure the layout's label stays visible.
    if (!title || !label->getParent()) {
        return;
    }
    // Both labels share a parent, so the position carries over unchanged.
    title->setPosition(label->getPosition());
    shrinkToWidth(title, false, 300.0f);
    label->getParent()->addChild(title);
    // Hidden rather than removed: the tag still finds this label, not the new title.
    label->setVisible(false);
}

// Returns the node found by tag so that callers can style it further, or null when there is none.
engine::Node* PauseMenuTexts::setLabel(engine::Node* parent, int32_t tag, const std::string& text,
                                       float maxWidth) {
    engine::Node* label = parent ? parent->findChildByTag(tag) : nullptr;
    if (!label) {
        return nullptr;
    }
    engine::ui::replaceLabelWithBMFont(label, text, maxWidth);
    return label;
}

void PauseMenuTexts::setColour(engine::Node* node, const engine::Color3B& colour) {
    if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(node)) {
        rgba->setColor(colour);
    }
}

void PauseMenuTexts::fitPlainButton(engine::Node* button, float maxWidth) {
    if (!button) {
        return;
    }
    engine::Node* menu = button->findChildByTag(PausePlainButtonTags::kMenu);
    engine::Node* background = menu ? menu->findChildByTag(PausePlainButtonTags::kBackground) : nullptr;
    engine::ui::fitButtonToLabel(background, button->findChildByTag(PausePlainButtonTags::kLabel), maxWidth);
    enlargeItems(button);
}

// Takes the pressable part, not the button around it. Background and label both have tag 0 but
// don't clash, as the background is searched for inside the menu.
void PauseMenuTexts::fitItemButton(engine::Node* item, float maxWidth) {
    if (!item) {
        return;
    }
    engine::Node* menu = item->findChildByTag(PauseItemButtonTags::kMenu);
    engine::Node* background = menu ? menu->findChildByTag(PauseItemButtonTags::kBackground) : nullptr;
    engine::ui::fitButtonToLabel(background, item->findChildByTag(PauseItemButtonTags::kLabel), maxWidth);
    enlargeItems(item);
}

// Walks the whole subtree, but does not descend into a menu item once it is found.
void PauseMenuTexts::enlargeItems(engine::Node* node) {
    engine::Array* children = node ? node->getChildren() : nullptr;
    if (!children) {
        return;
    }
    for (uint32_t i = 0; i < children->count(); ++i) {
        engine::Object* child = children->objectAtIndex(i);
        if (auto* item = dynamic_cast<engine::MenuItem*>(child)) {
            item->enlargeHitRect(0.5f);
        } else if (auto* inner = dynamic_cast<engine::Node*>(child)) {
            enlargeItems(inner);
        }
    }
}

void PauseMenuTexts::showControllerIcon(engine::Node* sprite, int32_t index) {
    if (auto* icon = dynamic_cast<engine::Sprite*>(sprite)) {
        setControllerButtonIcon(icon, index);
    }
}

// Falls back to the shared instance when the world has no save or one of another type, so callers
// always get a usable reference.
SaveManager& PauseMenuTexts::save(const World& world) {
    auto* manager = dynamic_cast<SaveManager*>(world.m_save);
    return manager ? *manager : SaveManager::instance();
}

WorldRenderLayer* PauseMenuTexts::renderLayer(const World& world) {
    return dynamic_cast<WorldRenderLayer*>(world.renderLayer());
}

GameHudLayer* PauseMenuTexts::hud(engine::Node* scene) {
    return scene ? dynamic_cast<GameHudLayer*>(scene->findChildByTag(TagHud)) : nullptr;
}

EditorHud* PauseMenuTexts::editor(engine::Node* scene) {
    GameHudLayer* layer = hud(scene);
    return layer ? layer->editorHud() : nullptr;
}

// A player with no entry counts as using the keyboard. Looking up with find avoids adding an
// entry.
bool PauseMenuTexts::keyboardPlayer(const World& world) {
    const auto& controllers = engine::controllerInUseByPlayer();
    const auto found = controllers.find(world.m_lastInputPlayer);
    return found == controllers.end() || !found->second;
}

// Either id is enough.
bool PauseMenuTexts::hasCommunityLevel() {
    const OnlineLevel& level = OnlineContent::instance().currentLevel();
    return !level.serviceLevelId.empty() || !level.shortId.empty();
}

bool PauseMenuTexts::isCommunityLevel(const World& world) {
    return world.levelInfo() && world.levelInfo()->userLevel();
}
