/*
 * Runs the screen after a level has ended, in a story, multiplayer, community, community
 * multiplayer or editor layout chosen from the world. init() loads the layout, a build method
 * fills it and wires the pad, and update() then drives the dimming, the counting of clones, the
 * egg flights and the closing. The flag locked is shared by the input handlers: popups and slides
 * set it, stepPadLock() lifts it. A handler leaves through go() for another scene,
 * leaveThroughWorld() for a reset in place, or startEndFade() for a fade into the next round.
 */
#include "menus/result/LevelResultLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/core/runtime/TimeValue.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/particles/ParticleBatchNode.h"
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelProtocol.h"
#include "engine/scene/text/LabelTTF.h"
#include "engine/scene/textures/Color4B.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/objects/core/GameObject.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "menus/common/MenuLayers.h"
#include "menus/common/MenuPopups.h"
#include "menus/common/MenuTexts.h"
#include "menus/result/EditorLevels.h"
#include "menus/result/MatchResultPages.h"
#include "menus/result/MatchResultTexts.h"
#include "menus/result/ResultCheers.h"
#include "menus/result/ResultLayoutTags.h"
#include "menus/result/ResultRating.h"
#include "online/content/OnlineContent.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/GameHudLayer.h"
#include "play/screens/SceneRouter.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/layout/ScreenLayout.h"
#include "services/layout/WorldRenderControl.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "services/util/GameTables.h"
#include "services/util/LayoutLoading.h"
#include "services/util/TextFormat.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/LabelFitting.h"
#include "ui/screens/PopupLayer.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>
#include <utility>

using engine::Node;
using engine::Object;
using engine::ui::MenuPadNavigator;

namespace {

constexpr float kSlideOffset = 800.0f;
// stepPadLock() looks for this tag in the screen and in the running scene. A popup added under a
// different tag would not keep the pad locked while it is open.
constexpr int32_t kPopupTag = 500;
constexpr int32_t kMatchPopupTag = 1244;
// Hidden and shown with the root while the end-of-match question is up; no child carries it.
constexpr int32_t kSpareOverlayTag = 634;
// Index 0 is the fun row and 1 the difficulty row. The drag code, setRatingRow() and the pad tags
// 12 and 13 depend on this order.
constexpr int32_t kRatingRows[2] = {ResultCommunityTags::kFunRow, ResultCommunityTags::kDifficultyRow};
// The rating rows' parts inside each row of panel 20000 (our layouts): the track, its fill bar and
// end cap, the stars 1 to 5, and in the fun row its face and the face's copy.
constexpr int32_t kRowTrack = 1;
constexpr int32_t kRowFill = 2;
constexpr int32_t kRowCap = 3;
constexpr int32_t kRowFirstStar = 11;
constexpr int32_t kRowFace = 30;
constexpr int32_t kRowFaceCopy = 31;
// The highlights' batch in the root and their particles in it; a definition asking for more
// particles than this gets this many.
constexpr int32_t kHighlightBatchZ = 200;
constexpr int32_t kHighlightZ = 300;
constexpr uint32_t kHighlightBatchCapacity = 100;
constexpr int32_t kMostHighlightParticles = 500;

// The fallback stands in for an absent key alone; a text that is present goes through toInt()
// whatever it holds.
int32_t listInt(engine::Dictionary* list, const char* key, int32_t fallback) {
    engine::String* text = list->textForKey(key);
    return text ? text->toInt() : fallback;
}

// The render layer's light tint, through which the screen dims the world; null for a world drawn
// by anything else.
WorldRenderControl* tintOf(World* world) {
    return world ? dynamic_cast<WorldRenderControl*>(world->renderLayer()) : nullptr;
}

// A node that shows, with its parent.
bool shown(Node* node) {
    // Looks at the node and its direct parent, not at ancestors further up. A node without a
    // parent is judged by its own flag.
    return node && node->isVisible() && (!node->getParent() || node->getParent()->isVisible());
}

engine::Color3B toEngine(Color3B c) {
    return engine::Color3B{c.r, c.g, c.b};
}

Color3B toData(engine::Color3B c) {
    return Color3B{c.r, c.g, c.b};
}

// This setter and the two below ignore null and nodes without the fitting protocol, because the
// dynamic_cast then gives null. Callers can therefore pass the result of findPath() on unchecked.
void setNodeColor(Node* node, engine::Color3B color) {
    if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(node)) {
        rgba->setColor(color);
    }
}

void setNodeOpacity(Node* node, int32_t opacity) {
    if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(node)) {
        // Clamped before the narrowing: 300 would otherwise wrap round to 44.
        rgba->setOpacity(static_cast<uint8_t>(std::clamp(opacity, 0, 255)));
    }
}

void setNodeText(Node* node, const std::string& text) {
    if (auto* label = dynamic_cast<engine::LabelProtocol*>(node)) {
        label->setText(text);
    }
}

void shrinkTo(Node* node, float maxWidth) {
    if (!node) {
        return;
    }
    // Measures the width as drawn, so a second call with the same limit changes nothing. A node
    // 300 wide at scale 1 with a limit of 200 gets scale 0.667, in height as well. Narrower nodes
    // are not enlarged.
    const float width = node->getContentSize().width * node->getScaleX();
    if (width > maxWidth && width > 0.0f) {
        node->setScale(node->getScaleX() * maxWidth / width);
    }
}

void fitButtonLabel(Node* node, float maxWidth) {
    shrinkTo(node, maxWidth);
}

// The menu item of a fitted button: the button's menu (tag 100), its item (tag 0).
engine::MenuItem* buttonItem(Node* button) {
    // A null button or a button without a menu ends as null here, since dynamic_cast passes null
    // through.
    Node* menu = button ? button->findChildByTag(ResultButtonTags::kMenu) : nullptr;
    return dynamic_cast<engine::MenuItem*>(menu ? menu->findChildByTag(ResultButtonTags::kItem) : nullptr);
}

OnlineContent& onlineContent() {
    return LevelResultLayer::content ? *LevelResultLayer::content : OnlineContent::instance();
}

// The record as stored at this moment. Callers that compare a run with the old best must ask
// before the run's own result is written.
ResultLevelRecord readLevelRecord(int32_t levelId) {
    if (LevelResultLayer::levelRecord) {
        return LevelResultLayer::levelRecord(levelId);
    }
    ResultLevelRecord record;
    SaveManager& save = SaveManager::instance();
    bool missions[3] = {false, false, false};
    save.missionsCompleted(levelId, missions);
    record.missions = {missions[0], missions[1], missions[2]};
    record.bestClones = save.levelClones(levelId);
    record.bestTicks = save.levelBestTicks(levelId);
    return record;
}

void playResultCue(int32_t event, float parameter) {
    // An installed hook takes the cue over completely, and the sound system is not touched.
    if (LevelResultLayer::playCue) {
        LevelResultLayer::playCue(event, parameter);
        return;
    }
    GameData* data = GameData::instance();
    if (!data->eventProject || !data->eventSystem) {
        return;
    }
    platform::EventHandle cue;
    if (data->eventProject->getEventByProjectID(event, platform::EventMode::Default, &cue) !=
        platform::AudioResult::Ok) {
        return;
    }
    // Set before start(), so that the cue begins with this value. For the egg landing it tells an
    // ordinary egg (0.25) from the one that completes the missions (0.75).
    data->eventSystem->setParameterByIndex(cue, 0, parameter);
    data->eventSystem->start(cue);
}

// The program's road: the destination's loading scene in a 1 s fade through black, unless a scene
// change is already on its way.
void replaceWithLoadingScene(World* world, const ResultDestination& to) {
    engine::Director* director = engine::Director::instance();
    if (director->getNextScene()) {
        return;
    }
    engine::Scene* scene = nullptr;
    // Destinations that need more than a player setup have their own router call. The rest share
    // the default, such as the multiplayer level selection of leaveMatch(), whose playlist travels
    // in to.setup.
    switch (to.kind) {
    case SceneKind::LevelSelect:
    case SceneKind::OnlineLevelList:
        scene =
            SceneRouter::installed().goToList(world, to.kind, to.index, to.timeOfDay, to.setup, true, false);
        break;
    case SceneKind::Community:
        scene = SceneRouter::installed().goToCommunity(world, to.index, true, false);
        break;
    case SceneKind::PendingDownloads:
        scene = SceneRouter::installed().goToPendingDownloads(to.returnTarget);
        break;
    case SceneKind::MainMenu:
        scene = SceneRouter::installed().go(world, SceneKind::MainMenu, true);
        break;
    case SceneKind::Editor:
        scene = SceneRouter::installed().goToEditor(world, to.editorOpening, true);
        break;
    default:
        scene = SceneRouter::installed().goWithSetup(world, to.kind, to.setup, true);
        break;
    }
    // Without a scene from the router the present one simply keeps running.
    if (scene) {
        director->replaceScene(
            engine::TransitionFade::createWithColor(1.0f, scene, engine::Color3B{0, 0, 0}));
    }
}

} // namespace

LevelResultLayer::LayoutKind LevelResultLayer::layoutKindOf(const World& world) {
    const LevelInfo* info = world.levelInfo();
    const bool multiplayer = info && info->mode() == GameMode::Multiplayer;
    // The order of the tests decides: an editor world gets the editor layout even when its level
    // is a user level or a multiplayer one. A world without level info ends up with the story
    // layout.
    if (world.m_editor) {
        return EditorLayout;
    }
    if (info && info->userLevel()) {
        return multiplayer ? CommunityMultiplayerLayout : CommunityLayout;
    }
    return multiplayer ? MultiplayerLayout : StoryLayout;
}

const char* LevelResultLayer::layoutFileOf(LayoutKind kind) {
    switch (kind) {
    case EditorLayout:
        return "editor-results-menu.ccbi";
    case CommunityMultiplayerLayout:
        return "community-results-menu-mp.ccbi";
    case CommunityLayout:
        return "community-results-menu.ccbi";
    case MultiplayerLayout:
        return "menu-mp-result.ccbi";
    case StoryLayout:
        break;
    }
    // Reached for StoryLayout, and for a value outside the enum.
    return "menu-sp-result.ccbi";
}

// The hooks belong to the class and not to one screen, so they stay installed from one screen to
// the next until this is called. With them null, the screen uses the router, the save, the sound
// system and the shared online content, and the share and report buttons put the root straight
// back.
void LevelResultLayer::clearHooks() {
    leave = nullptr;
    playCue = nullptr;
    levelRecord = nullptr;
    runOutcome = nullptr;
    content = nullptr;
    makeShareLayer = nullptr;
}

LevelResultLayer* LevelResultLayer::create(World* world, bool levelEnded) {
    return engine::initAndAutorelease(
        new LevelResultLayer, [&](LevelResultLayer* layer) { return layer->init(world, levelEnded); });
}

LevelResultLayer::~LevelResultLayer() {
    m_highlights.clear();
    // Balances the retain() in startEndFade().
    if (m_fadeLayer) {
        m_fadeLayer->release();
    }
}

bool LevelResultLayer::init(World* world, bool levelEnded) {
    // The world is required: the build methods and most button handlers use it without asking
    // again.
    if (!Layer::init() || !world) {
        return false;
    }
    m_world = world;
    m_pendingAction = 0;
    setKeypadEnabled(true);
    m_kind = layoutKindOf(*world);
    const bool multiplayer = world->levelInfo() && world->levelInfo()->mode() == GameMode::Multiplayer;
    // stepPadLock() adds 900 ms to this stamp, so after a level's end the pad opens after 900 ms
    // at the earliest, or 1100 ms in multiplayer. That keeps a key still pressed from play from
    // choosing a button. With levelEnded false the stamp is 0, and the slide in is what the pad
    // waits for.
    m_levelEndStamp = levelEnded ? engine::getMilliseconds() + (multiplayer ? 200.0 : 0.0) : 0.0;

    m_root = loadLayoutFile(layoutFileOf(m_kind), this);
    if (!m_root) {
        // A data folder without the layout: the screen stays, empty, and the keys still lead on.
        m_root = Node::create();
    }
    const engine::Size window = engine::engineWindowSize();
    m_root->setPosition(engine::Point(window.width * 0.5f, window.height * 0.5f));
    addChildWithZAndTag(m_root, 0, 0);
    addAnimatedNode(m_root, 0.0f, kSlideOffset);
    if (m_kind != EditorLayout) {
        m_highlightScale = 1.08f;
        m_normalScale = 1.0f;
    }

    switch (m_kind) {
    case StoryLayout:
        buildStory();
        break;
    case MultiplayerLayout:
        buildMultiplayer();
        break;
    case CommunityLayout:
    case CommunityMultiplayerLayout:
        buildCommunity();
        break;
    case EditorLayout:
        buildEditor();
        break;
    }

    // m_openTime is the clock behind the dimming, the reveals and the closing. It moves at the end
    // of update() alone, so in the story and multiplayer layouts it stands still while a popup
    // hides the root.
    m_openTime = m_pageTime = m_closeStarted = 0.0f;
    m_closing = false;
    // Only the preset is chosen here. How strongly it shows is set frame by frame in
    // stepDimming(), from none at the start to full after a quarter of a second.
    if (auto* render = dynamic_cast<WorldRenderLayer*>(world->renderLayer())) {
        render->setLightTintPreset(
            numberOf(world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::Dawn));
    }
    startMenuAnimation(0.0f, kIn);
    scheduleUpdate();
    return true;
}

Node* LevelResultLayer::findPath(std::initializer_list<int32_t> tags) const {
    // Walks down from the root one tag at a time. The first missing child turns the rest of the
    // walk into null, so callers test the end result alone; an empty path gives the root itself.
    Node* node = m_root;
    for (int32_t tag : tags) {
        node = node ? node->findChildByTag(tag) : nullptr;
    }
    return node;
}

void LevelResultLayer::fitButton(Node* button, float maxWidth) {
    if (!button) {
        return;
    }
    // A button whose layout lacks the inner menu or item is left as it is.
    if (engine::MenuItem* item = buttonItem(button)) {
        engine::ui::fitButtonToLabel(item, button->findChildByTag(ResultButtonTags::kLabel), maxWidth);
        item->enlargeHitRect(0.5f);
    }
}

void LevelResultLayer::addPadButton(Node* node, int32_t padTag) {
    if (!node) {
        return;
    }
    // The tag given here is the number onPadItemActivated() switches on, so the two must be
    // changed together. The link from the node to itself under the activate key is what makes the
    // focused button fire.
    addItem(node, padTag, 0.0f, 1.0f);
    addLink(node, kLinkActivate, kKeyActivate, node);
}

bool LevelResultLayer::communityLevel() const {
    return m_kind == CommunityLayout || m_kind == CommunityMultiplayerLayout;
}

Node* LevelResultLayer::leaderboardsButton() const {
    // Gives the button when both it and its holder are visible, else null. Callers rely on this to
    // leave a hidden button out of the pad links, so visibility has to be settled before they ask.
    Node* holder = findPath({ResultStoryTags::kLeaderboards});
    Node* button = holder ? holder->findChildByTag(ResultStoryTags::kLeaderboardsButton) : nullptr;
    return holder && button && holder->isVisible() && button->isVisible() ? button : nullptr;
}

// The count of achievements completed since the player last looked, and the pad's button for it.
void LevelResultLayer::refreshLeaderboardsButton() {
    if (Node* button = leaderboardsButton()) {
        refreshAchievementBadge(button);
        setControllerButtonIcon(
            dynamic_cast<engine::Sprite*>(button->findChildByTag(ResultStoryTags::kControllerIcon)), 4);
    }
}

// Builds a particle system from a property list and lays it over the anchor. Whatever is missing
// on the way (the list, the texture name, the sprite frame) ends the call quietly, and the screen
// goes on without that sparkle.
void LevelResultLayer::addHighlight(Highlight kind, Node* anchor) {
    if (!anchor) {
        return;
    }
    engine::Dictionary* list = engine::Dictionary::createWithContentsOfFile(
        kind == MissionHighlight ? kMissionHighlightList : kTextHighlightList);
    engine::String* texture = list ? list->textForKey("textureFileName") : nullptr;
    if (!texture) {
        return;
    }
    engine::SpriteFrame* frame =
        engine::SpriteFrameCache::instance()->findFrame(std::string("particles/") + texture->text());
    if (!frame) {
        return;
    }
    // The batch is made on first use from the first highlight, which also fixes texture and blend
    // function for those that follow.
    if (!m_highlightBatch) {
        m_highlightBatch = engine::ParticleBatchNode::create(frame->getTexture(), kHighlightBatchCapacity);
        if (!m_highlightBatch) {
            return;
        }
        m_highlightBatch->setBlendFunc(
            engine::BlendFunc{glBlendFactorFromValue(listInt(list, "blendFuncSource", 1)),
                              glBlendFactorFromValue(listInt(list, "blendFuncDestination", 771))});
        m_root->addChildWithZ(m_highlightBatch, kHighlightBatchZ);
    } else if (m_highlightBatch->getTexture() != frame->getTexture()) {
        // One batch draws one texture: a highlight of another sheet is left out.
        return;
    }
    // A list asking for 800 particles gets 500. A list without the entry gets 0, and the test
    // below then drops the highlight.
    const int32_t count = std::min(listInt(list, "maxParticles", 0), kMostHighlightParticles);
    auto* particles = engine::ParticleSystemQuad::create();
    if (!particles || count <= 0 ||
        !particles->initWithDictionaryInBatch(list, m_highlightBatch, frame->getRect(), 1.0f,
                                              static_cast<uint32_t>(count))) {
        return;
    }
    // The position can be copied as it stands because the batch and the anchors used here, the
    // mission icons and the clone counter, are children of the same root. followAnchors() keeps
    // the two together afterwards.
    particles->setPosition(anchor->getPosition());
    particles->setAnchorPoint(engine::Point(0.5f, 0.5f));
    m_highlightBatch->addChildWithZ(particles, kHighlightZ);
    particles->initTexCoordsWithRect(frame->getRect());
    m_highlights.add(particles, anchor);
}

// Single player -------------------------------------------------------------------------------

void LevelResultLayer::buildStory() {
    // Buttons may be absent from the layout. The helpers below accept null, so the tests for it
    // are found just where links are made.
    Node* levelSelection = findPath({ResultStoryTags::kLevelSelection});
    Node* restartButton = findPath({ResultStoryTags::kRestart});
    Node* replay = findPath({ResultStoryTags::kReplay});
    Node* next = findPath({ResultStoryTags::kNext});
    for (Node* button : {levelSelection, restartButton, replay, next}) {
        fitButton(button, 200.0f);
    }
    addPadButton(levelSelection, 0);
    addPadButton(restartButton, 2);
    addPadButton(replay, 1);
    addPadButton(next, 4);
    const std::array<Node*, 4> row{levelSelection, restartButton, replay, next};
    // Links neighbours in both directions when both exist. If replay were missing, level selection
    // and restart would still be linked, but next would have no link to its left.
    for (size_t i = 0; i + 1 < row.size(); ++i) {
        if (row[i] && row[i + 1]) {
            addLink(row[i], kLinkMove, kKeyRight, row[i + 1]);
            addLink(row[i + 1], kLinkMove, kKeyLeft, row[i]);
        }
    }
    if (Node* group = findPath({ResultStoryTags::kShare})) {
        group->setVisible(false);
    }
    Node* leaderboards = leaderboardsButton();
    if (leaderboards) {
        refreshLeaderboardsButton();
        addPadButton(leaderboards, 6);
        // Up leads from the whole row to the leaderboards, but down from there leads to next
        // alone.
        for (Node* button : row) {
            if (button) {
                addLink(button, kLinkMove, kKeyUp, leaderboards);
            }
        }
        if (next) {
            addLink(leaderboards, kLinkMove, kKeyDown, next);
        }
    }
    focusItem(next);

    // Has to come before the texts below: it sets the clone numbers they print and the cheer that
    // setHeading() puts in place of the level's name.
    readRunResults();
    const int32_t level = m_world->levelId();
    fillMissionTexts();
    setNodeText(findPath({ResultStoryTags::kClones}), std::to_string(static_cast<int32_t>(m_clonesShown)));
    if (Node* best = findPath({ResultStoryTags::kBest})) {
        setNodeText(best, std::to_string(m_bestClones));
        setNodeColor(best, kDim);
    }
    if (Node* caption = findPath({ResultStoryTags::kBestCaption})) {
        setNodeColor(caption, kDim);
        shrinkTo(caption, 70.0f);
    }
    shrinkTo(findPath({ResultStoryTags::kClonesCaption}), 160.0f);
    // Reads the stored record here, not the time of the run just played.
    fillBestTime(readLevelRecord(level).bestTicks);
    const LevelInfo* info = m_world->levelInfo();
    // Pack ids below 4 with a level number of up to 999999 count as story levels, whose names come
    // from the localised texts. levelSelectionPressed() draws the same line at pack 4.
    setHeading(info && info->packId() < 4 && level <= 999999);
}

void LevelResultLayer::readRunResults() {
    const int32_t level = m_world->levelId();
    // Taken before the run's result is kept, because what is new is found by comparison with this
    // copy: the missions not yet done, and the clone record in m_bestClones.
    const ResultLevelRecord before = readLevelRecord(level);
    m_bestClones = before.bestClones;
    std::array<bool, 3> after = before.missions;
    // A replay shows the numbers that the live run stored through keepShownResult(). The counter
    // starts at its final value, so there is nothing to count up.
    if (m_world->replay().playing()) {
        m_clonesSaved = m_world->shownClones();
        m_clonesShown = static_cast<float>(m_clonesSaved);
        m_missionBits = m_world->shownMissionBits();
    } else {
        m_clonesShown = 0.0f;
        m_clonesSaved = m_world->countLivingClones();
        if (!m_world->m_editor) {
            const RunOutcome outcome =
                runOutcome ? runOutcome(*m_world)
                           : RunOutcome{m_world->countLivingClones(), m_world->evaluateMissions()};
            m_clonesSaved = outcome.clonesSaved;
            m_missionBits = outcome.missionBits;
            // Kept in the world, so that a replay started from this screen can show the same
            // result again.
            m_world->keepShownResult(m_clonesSaved, m_missionBits);
        }
    }
    int32_t newMissions = 0;
    const engine::Size window = engine::engineWindowSize();
    for (int32_t i = 0; i < 3; ++i) {
        // Bit i stands for mission i: the bits 5 (binary 101) mean that missions 0 and 2 were done
        // in this run.
        const bool now = (m_missionBits & (1 << i)) != 0;
        const bool isNew = now && !before.missions[static_cast<size_t>(i)] && !m_world->replay().playing();
        after[static_cast<size_t>(i)] = before.missions[static_cast<size_t>(i)] || now;
        if (Node* icon = findPath({ResultStoryTags::kFirstMissionEgg + i})) {
            // The icon's place is where the flying egg of revealEggs() will land.
            m_missionIconPos[static_cast<size_t>(i)] = icon->getPosition();
            // Missions done in earlier runs show their egg at once. A mission new in this run
            // keeps its icon, and its egg flies in on top.
            if (before.missions[static_cast<size_t>(i)]) {
                if (auto* sprite = dynamic_cast<engine::Sprite*>(icon)) {
                    if (engine::Sprite* egg = engine::Sprite::createWithFrameName("UI Assets/egg.png")) {
                        sprite->setDisplayFrame(egg->displayFrame());
                    }
                }
            }
        }
        if (!isNew) {
            continue;
        }
        // The delay goes by the number of new missions so far, not by the slot. With missions 0
        // and 2 new, they start at 0.25 s and 0.5 s. Elsewhere a negative time means that the slot
        // has no flight.
        m_eggRevealTime[static_cast<size_t>(i)] = 0.25f + 0.25f * static_cast<float>(newMissions);
        ++newMissions;
        engine::Sprite* egg = engine::Sprite::createWithFrameName("UI Assets/egg.png");
        if (!egg) {
            // A data set without the frame still runs the flight, invisibly.
            egg = engine::Sprite::create();
        }
        // The root sits at the window's centre: the start is given in its space.
        const engine::Point start(static_cast<float>(i - 1) * window.width / 4.0f,
                                  3.0f * window.height / 4.0f);
        // In a window of 1000 by 600 the three starts lie at x -250, 0 and 250 and at y 450, which
        // is above the top edge at 300.
        m_eggStart[static_cast<size_t>(i)] = start;
        egg->setPosition(start);
        // The opacity doubles as the state of the flight: below 255 the egg is still under way.
        // revealEggs() and saveOnce() both read it that way.
        egg->setOpacity(0);
        egg->setScale(6.0f);
        m_root->addChildWithZAndTag(egg, 250, -1);
        m_eggSprite[static_cast<size_t>(i)] = egg;
    }
    // A new mission's icon sparkles twice: once for the news, once as every completed one does.
    for (int32_t i = 0; i < 3; ++i) {
        if (m_eggRevealTime[static_cast<size_t>(i)] >= 0.0f) {
            addHighlight(MissionHighlight, findPath({ResultStoryTags::kFirstMissionEgg + i}));
        }
    }
    for (int32_t i = 0; i < 3; ++i) {
        if (after[static_cast<size_t>(i)]) {
            addHighlight(MissionHighlight, findPath({ResultStoryTags::kFirstMissionEgg + i}));
        }
    }
    // Counts old and new missions together; three here lets the last egg land with the stronger
    // cue.
    m_missionsDone = static_cast<int32_t>(std::count(after.begin(), after.end(), true));
    const int32_t category = cheerCategory(newMissions, m_missionsDone, m_clonesSaved, m_bestClones);
    // A replay gets no cheer, and an empty key makes setHeading() show the level's name. For a
    // live run the low 32 bits of the clock are the seed for the choice, and null is passed when
    // the document has no missions node.
    m_cheerKey = m_world->replay().playing()
                     ? std::string()
                     : pickCheer(missionsDocument.first_node("missions")
                                     ? missionsDocument.first_node("missions")->first_node("cheers")
                                     : nullptr,
                                 category,
                                 static_cast<uint32_t>(static_cast<uint64_t>(engine::getMilliseconds()) &
                                                       0xffffffffu));
    // Colours of the mission rows.
    for (int32_t i = 0; i < 3; ++i) {
        // Bright for missions already done, dim for open ones and for those whose egg is still to
        // come; revealEggs() brightens the latter along with the flight.
        setNodeColor(findPath({ResultStoryTags::kFirstMissionText + i}),
                     after[static_cast<size_t>(i)] && m_eggRevealTime[static_cast<size_t>(i)] < 0.0f ? kBright
                                                                                                     : kDim);
    }
}

void LevelResultLayer::fillMissionTexts() {
    std::array<Node*, 3> texts{};
    for (int32_t i = 0; i < 3; ++i) {
        texts[static_cast<size_t>(i)] = findPath({ResultStoryTags::kFirstMissionText + i});
        const std::string description =
            m_world->levelInfo() ? missionText(*m_world->levelInfo(), i) : std::string();
        // Without a description the text from the layout stays.
        if (texts[static_cast<size_t>(i)] && !description.empty()) {
            setNodeText(texts[static_cast<size_t>(i)], description);
        }
    }
    // The three share the smallest scale any of them needs.
    fitMissionTexts(texts);
}

void LevelResultLayer::setHeading(bool storyLevel) {
    Node* heading = findPath({ResultStoryTags::kHeading});
    if (!heading) {
        return;
    }
    std::string text;
    // The cheer has precedence; the name is used when no cheer was picked. A level without story
    // status takes the name stored in the level itself, or an empty text if no level is loaded.
    if (m_cheerKey.empty()) {
        const int32_t level = m_world->levelId();
        text = storyLevel ? localizedText("LEVEL_" + std::to_string(level))
                          : (m_world->m_level ? m_world->m_level->name() : std::string());
    } else {
        text = localizedText(m_cheerKey);
    }
    if (storyLevel) {
        engine::ui::replaceLabelWithBMFont(heading, text, 380.0f);
        return;
    }
    // Names of other levels come from their authors: a TrueType label can show any glyph.
    if (engine::LabelTTF* label = engine::LabelTTF::create(text, "fonts/American Captain.ttf", 32.0f)) {
        // The new label takes over place, anchor and drawing order, and the old heading is hidden
        // instead of removed. If the label cannot be made, the heading stays visible as the layout
        // has it.
        label->setPosition(heading->getPosition());
        label->setAnchorPoint(heading->getAnchorPoint());
        heading->getParent()->addChildWithZAndTag(label, heading->getZOrder(), 11);
        shrinkTo(label, 380.0f);
        heading->setVisible(false);
    }
}

void LevelResultLayer::fillBestTime(uint32_t ticks) {
    setNodeText(findPath({ResultStoryTags::kBestTime, ResultStoryTags::kBestTimeLabel}), bestTimeText(ticks));
}

// Multiplayer ---------------------------------------------------------------------------------

void LevelResultLayer::buildMultiplayer() {
    Node* levelSelection = findPath({ResultStoryTags::kLevelSelection});
    Node* replay = findPath({ResultStoryTags::kReplay});
    fitButton(levelSelection, 200.0f);
    fitButton(replay, 200.0f);
    addPadButton(levelSelection, 0);
    addPadButton(replay, 1);
    // With two buttons, one pair of links is the whole row. No button gets the focus here.
    if (levelSelection && replay) {
        addLink(levelSelection, kLinkMove, kKeyRight, replay);
        addLink(replay, kLinkMove, kKeyLeft, levelSelection);
    }
    if (Node* group = findPath({ResultStoryTags::kShare})) {
        group->setVisible(false);
    }
    // From here on the pages drive this layout: update() steps them, and a tap or the activate key
    // skips ahead. They hold a reference to this screen, which owns them.
    m_pages = std::make_unique<MatchResultPages>(*this);
    m_pages->start();
}

// Community levels ----------------------------------------------------------------------------

void LevelResultLayer::buildCommunity() {
    OnlineContent& online = onlineContent();
    const OnlineLevel& level = online.currentLevel();
    // With neither a name nor an id there is no level to describe, and the layout stays as it was
    // loaded, without pad buttons.
    if (level.levelName.empty() && level.serviceLevelId.empty()) {
        return;
    }
    const bool multiplayer = m_kind == CommunityMultiplayerLayout;
    if (Node* title = findPath({ResultCommunityTags::kNames})) {
        const float width = title->getContentSize().width;
        setNodeText(title->findChildByTag(ResultCommunityTags::kLevelName), level.levelName);
        setNodeText(title->findChildByTag(ResultCommunityTags::kAuthor), level.authorName);
        // A width of 0 would make shrinkTo() scale the names down to nothing, so they keep their
        // size then.
        if (width > 0.0f) {
            shrinkTo(title->findChildByTag(ResultCommunityTags::kLevelName), width);
            shrinkTo(title->findChildByTag(ResultCommunityTags::kAuthor), width);
        }
    }
    if (Node* group = findPath({ResultCommunityTags::kEditorGroup})) {
        group->setVisible(false);
        if (!multiplayer) {
            if (Node* hidden =
                    findPath({ResultCommunityTags::kEditorGroup, ResultCommunityTags::kOpenInEditor,
                              ResultCommunityTags::kButtonPart})) {
                hidden->setVisible(false);
            }
        }
    }
    // Waiting downloads decide which of the two buttons shows. nextLevel() makes the same test, so
    // the visible button and its destination agree.
    const bool queued = !online.pendingShortIds.empty();
    if (Node* next = findPath({ResultCommunityTags::kNext})) {
        next->setVisible(queued);
    }
    if (Node* other = findPath({ResultCommunityTags::kCommunity})) {
        other->setVisible(!queued);
    }
    for (int32_t tag : {ResultCommunityTags::kSpareA, ResultCommunityTags::kSpareB}) {
        if (Node* node = findPath({tag})) {
            node->setVisible(false);
        }
    }
    Node* restartButton = findPath({ResultCommunityTags::kRestart, ResultCommunityTags::kButtonPart});
    Node* replay = findPath({ResultCommunityTags::kReplay, ResultCommunityTags::kButtonPart});
    Node* back = findPath({ResultCommunityTags::kBack, ResultCommunityTags::kButtonPart});
    Node* report = findPath({ResultCommunityTags::kReport, ResultCommunityTags::kButtonPart});
    const std::array<std::pair<Node*, float>, 4> labels{std::pair{restartButton, 100.0f},
                                                        std::pair{replay, 190.0f}, std::pair{back, 120.0f},
                                                        std::pair{report, 180.0f}};
    for (const auto& [button, width] : labels) {
        if (button) {
            // The label inside the item is preferred, and the button's own label is the second
            // choice. If both are absent, null goes on to shrinkTo(), which ignores it.
            fitButtonLabel(button->findChildByTag(ResultButtonTags::kItemLabel)
                               ? button->findChildByTag(ResultButtonTags::kItemLabel)
                               : button->findChildByTag(ResultButtonTags::kLabel),
                           width);
        }
    }
    // The numbers are those of onPadItemActivated(): 0 leaves, 1 replays, 2 restarts, 8 reports,
    // and 9 and 10 switch the panel.
    addPadButton(restartButton, 2);
    addPadButton(replay, 1);
    addPadButton(back, 0);
    addPadButton(report, 8);
    if (report && back) {
        addLink(report, kLinkMove, kKeyDown, back);
        addLink(back, kLinkMove, kKeyUp, report);
    }
    if (back && restartButton) {
        addLink(back, kLinkMove, kKeyRight, restartButton);
        addLink(restartButton, kLinkMove, kKeyLeft, back);
    }
    if (restartButton && replay) {
        addLink(restartButton, kLinkMove, kKeyRight, replay);
        addLink(replay, kLinkMove, kKeyLeft, restartButton);
    }
    Node* rate = findPath({ResultCommunityTags::kPanelButtons, ResultCommunityTags::kRate});
    Node* stats = findPath({ResultCommunityTags::kPanelButtons, ResultCommunityTags::kStatistics});
    addPadButton(rate, 9);
    addPadButton(stats, 10);
    addPadButton(findPath({ResultCommunityTags::kEditorGroup, ResultCommunityTags::kOpenInEditor}), 11);
    // The rating rows are pad items without an activate link. They are there to hold the focus, so
    // that left and right in onButtonDown() can change their value under the tags 12 and 13.
    for (size_t r = 0; r < 2; ++r) {
        if (Node* row = findPath({ResultCommunityTags::kRating, kRatingRows[r]})) {
            addItem(row, 12 + static_cast<int32_t>(r), 0.0f, 1.0f);
        }
    }
    Node* fun = findPath({ResultCommunityTags::kRating, ResultCommunityTags::kFunRow});
    Node* difficulty = findPath({ResultCommunityTags::kRating, ResultCommunityTags::kDifficultyRow});
    if (fun && difficulty) {
        addLink(fun, kLinkMove, kKeyDown, difficulty);
        addLink(difficulty, kLinkMove, kKeyUp, fun);
    }
    if (Node* leaderboards = findPath({ResultStoryTags::kLeaderboards})) {
        // Hidden before leaderboardsButton() is asked below. That call then gives null, and the
        // button is not added for the pad.
        if (!multiplayer && leaderboards->findChildByTag(ResultStoryTags::kLeaderboardsButton)) {
            leaderboards->findChildByTag(ResultStoryTags::kLeaderboardsButton)->setVisible(false);
        }
    }
    if (Node* leaderboards = leaderboardsButton()) {
        refreshLeaderboardsButton();
        addPadButton(leaderboards, 6);
    }
    focusItem(back);

    // Rate first, unless the level has no id, was rated before or was a short round.
    const bool hasId = !level.serviceLevelId.empty();
    if (!hasId) {
        // Without an id there is nothing to attach a rating to, so the buttons that switch between
        // the panels go as well.
        if (Node* group = findPath({ResultCommunityTags::kPanelButtons})) {
            group->setVisible(false);
        }
        showLevelInfoPanel();
    } else if (online.communityProgress().isCommunityLevelRated(level.serviceLevelId) ||
               (multiplayer && m_world->playTicks() <= 2700)) {
        showLevelInfoPanel();
        if (multiplayer) {
            playResultCue(116, 0.0f);
        }
    } else {
        showRatingPanel();
    }
    // The rate or statistics button beside replay leads on; the rows are reached from the buttons.
    if (replay && fun) {
        addLink(replay, kLinkMove, kKeyDown, fun);
        addLink(fun, kLinkMove, kKeyUp, replay);
    }
    if (hasId) {
        // Comes after the choice of panel, since the button to link is the one that the choice has
        // left visible.
        linkPanelButton(shown(findPath({ResultCommunityTags::kRating})));
    }
    fillLevelInfo(level);

    if (!multiplayer) {
        // The old best must be read before the new count is handed to setCommunityLevelClones()
        // below, or a record could not be told from a repeat.
        m_bestClones = online.communityProgress().communityLevelClones(level.serviceLevelId);
        if (m_world->replay().playing()) {
            m_clonesSaved = m_world->shownClones();
            m_clonesShown = static_cast<float>(m_clonesSaved);
        } else {
            m_clonesSaved = runOutcome ? runOutcome(*m_world).clonesSaved : m_world->countLivingClones();
            // No missions are evaluated for these levels here, so the bits already kept are passed
            // back unchanged.
            m_world->keepShownResult(m_clonesSaved, m_world->shownMissionBits());
            if (hasId) {
                online.communityProgress().setCommunityLevelClones(level.serviceLevelId, m_clonesSaved);
            }
        }
        setNodeText(findPath({ResultStoryTags::kClones}),
                    std::to_string(static_cast<int32_t>(m_clonesShown)));
        if (Node* best = findPath({ResultStoryTags::kBest})) {
            setNodeText(best, std::to_string(m_bestClones));
            setNodeColor(best, kDim);
            shrinkTo(best, 30.0f);
        }
        if (Node* caption = findPath({ResultStoryTags::kBestCaption})) {
            setNodeColor(caption, kDim);
            shrinkTo(caption, 70.0f);
        }
        shrinkTo(findPath({ResultStoryTags::kClonesCaption}), 160.0f);
    }
    // Watching a replay leaves the stored progress as it is.
    if (hasId && !m_world->replay().playing()) {
        online.communityProgress().markCommunityLevelCompleted(level.serviceLevelId);
        online.communityProgress().saveCommunityProgress(false);
    }
}

void LevelResultLayer::fillLevelInfo(const OnlineLevel& level) {
    Node* panel = findPath({ResultCommunityTags::kInfo});
    if (!panel) {
        return;
    }
    // Half the panel's width is the room for one value; longer texts are shrunk to it. If the
    // panel has no width, the fitting is left out.
    const float half = panel->getContentSize().width * 0.5f;
    auto set = [&](int32_t tag, const std::string& text) {
        if (Node* label = panel->findChildByTag(tag)) {
            setNodeText(label, text);
            if (half > 0.0f) {
                shrinkTo(label, half);
            }
        }
    };
    set(ResultCommunityTags::kDate, level.timestampText.substr(0, 10));
    // A count of 0 leaves the text of the layout in place.
    if (level.playedCount != 0) {
        set(ResultCommunityTags::kPlayed, std::to_string(level.playedCount));
    }
    // The length runs from the first checkpoint to the end point, with 12 world units to the
    // metre: from x 60 to x 1260 gives "100.0 m". Without checkpoints or an end point it is "0 m".
    const float firstX =
        m_world->checkpoints().list().empty() ? 0.0f : m_world->checkpoints().list().front()->position().x;
    set(ResultCommunityTags::kLength,
        m_world->checkpoints().list().empty() || !m_world->checkpoints().endPoint()
            ? std::string("0 m")
            : formatString(
                  "%.1f m",
                  static_cast<double>((m_world->checkpoints().endPoint()->position().x - firstX) / 12.0f)));
    set(ResultCommunityTags::kFun, ratingText(level.funFactor));
    set(ResultCommunityTags::kDifficulty, ratingText(level.difficultyFactor));
}

// Editor --------------------------------------------------------------------------------------

void LevelResultLayer::buildEditor() {
    // The editor's variant fills in the name and fits the labels. It adds no pad items, and its
    // buttons work through the layout's handler names.
    if (Node* name = findPath({ResultEditorTags::kLevelName})) {
        setNodeText(name, m_world->m_level ? m_world->m_level->name() : std::string());
        shrinkTo(name, 300.0f);
    }
    shrinkTo(
        findPath({ResultEditorTags::kRestart, ResultEditorTags::kButtonPart, ResultButtonTags::kItemLabel}),
        110.0f);
    shrinkTo(findPath({ResultEditorTags::kEdit, ResultEditorTags::kButtonPart, ResultButtonTags::kItemLabel}),
             190.0f);
    shrinkTo(findPath({ResultEditorTags::kReplay, ResultEditorTags::kButtonPart, ResultButtonTags::kLabel}),
             120.0f);
    shrinkTo(findPath({ResultEditorTags::kHud, ResultEditorTags::kHudPart, ResultButtonTags::kLabel}),
             110.0f);
    shrinkTo(findPath({ResultEditorTags::kLayers, ResultEditorTags::kLayersPart, ResultButtonTags::kLabel}),
             120.0f);
}

// Per frame -----------------------------------------------------------------------------------

void LevelResultLayer::update(float dt) {
    // Runs even in the frame that ends the screen, so that the dimming reaches zero before the
    // layer goes.
    stepDimming();
    // A quarter of a second is also the time stepDimming() takes to fade out, so the world is
    // clear again when the screen is removed.
    if (m_closing && m_openTime - m_closeStarted >= 0.25f) {
        if (Node* parent = getParent()) {
            // Last: the parent may release this screen.
            parent->removeChildByTagWithCleanup(getTag(), true);
        }
        return;
    }
    // Placed ahead of the early return further down, because the lock has to follow a popup while
    // the root is hidden too.
    stepPadLock();
    switch (m_kind) {
    case EditorLayout:
        break;
    case CommunityLayout:
        // Nothing counts until the screen has been open for a quarter of a second, by which time
        // the dimming is complete.
        if (m_openTime > 0.25f) {
            revealClones(dt);
        }
        break;
    case CommunityMultiplayerLayout:
        break;
    case MultiplayerLayout:
    case StoryLayout:
        if (!m_root->isVisible()) {
            // A popup of the screen is open: the reveal waits, clocks and all.
            return;
        }
        if (m_kind == MultiplayerLayout) {
            m_pages->step(dt);
        } else if (m_openTime > 0.25f) {
            revealClones(dt);
            revealEggs();
            saveOnce();
        }
        break;
    }
    m_highlights.followAnchors();
    updateHighlights(dt);
    stepMenuAnimation(dt);
    // The clocks move last, so the first frame works with time 0.
    m_openTime += dt;
    m_pageTime += dt;
}

void LevelResultLayer::stepDimming() {
    if (!m_closing) {
        // Starts fast and settles: after 0.125 s t is 0.5 and the dimming already 0.75, and it is
        // 1 after 0.25 s.
        const float t = std::clamp(4.0f * m_openTime, 0.0f, 1.0f);
        m_dim = (2.0f - t) * t;
    } else {
        // The way back starts gently: 0.125 s after the close began the dimming is still 0.75, and
        // it reaches 0 after 0.25 s.
        const float t = std::clamp(4.0f * (m_openTime - m_closeStarted), 0.0f, 1.0f);
        m_dim = 1.0f - t * t;
    }
    // The strength re-applies the tint preset of the level's time of day chosen at the build.
    if (WorldRenderControl* tint = tintOf(m_world)) {
        tint->setLightTintStrength(m_dim);
    }
}

void LevelResultLayer::stepPadLock() {
    // The share and report layers are added to the running scene and not to this screen, so both
    // places are searched.
    Node* running = engine::Director::instance()->getRunningScene();
    if (findChildByTag(kPopupTag) || findChildByTag(kMatchPopupTag) ||
        (running && running->findChildByTag(kPopupTag))) {
        locked = true;
        return;
    }
    // This is asked frame by frame. A lock set by a handler therefore lasts only while a popup is
    // up, a slide is running, the screen is closing or the wait after the level's end is not over.
    if (m_inAnimationDone && menuAnimationDirection() == kIdle && !m_closing &&
        engine::getMilliseconds() > m_levelEndStamp + 900.0) {
        locked = false;
    }
}

void LevelResultLayer::revealClones(float dt) {
    if (m_clonesShown < static_cast<float>(m_clonesSaved)) {
        // Counts 20 clones a second, so 15 clones take 0.75 s. The value is a float to carry the
        // fractions from frame to frame.
        m_clonesShown += 20.0f * dt;
        if (m_clonesShown >= static_cast<float>(m_clonesSaved)) {
            // Set exactly to the goal, because the test for a finished count below compares the
            // two floats for equality.
            m_clonesShown = static_cast<float>(m_clonesSaved);
            m_counterDone = true;
        }
        const int32_t count = static_cast<int32_t>(m_clonesShown);
        // Only a new number makes a new label.
        if (count != m_shownCount) {
            // Remembers the number on the label, so frames that do not reach a new whole number
            // leave it alone.
            m_shownCount = count;
            if (Node* counter = findPath({ResultStoryTags::kClones})) {
                engine::ui::replaceLabelWithBMFont(counter, std::to_string(count), 0.0f);
            }
        }
        // The counter's last frame: a new record sparkles on the count.
        Node* counter = findPath({ResultStoryTags::kClones});
        // The counter was looked up again because the replacement above can put another node under
        // its tag. The highlight comes on the last step, when the count beats the old best, and
        // not twice for one anchor.
        if (m_counterDone && m_clonesShown > static_cast<float>(m_bestClones) && counter &&
            !m_highlights.containsAnchor(counter)) {
            addHighlight(TextHighlight, counter);
        }
    }
    if (m_clonesSaved > m_bestClones && m_clonesShown == static_cast<float>(m_clonesSaved)) {
        // Writes the new best once. The scale goes back to 1 first, since shrinkTo() works from
        // the present scale and would keep a shrink made for the old number.
        if (m_recordShown != m_clonesSaved) {
            m_recordShown = m_clonesSaved;
            if (Node* best = findPath({ResultStoryTags::kBest})) {
                setNodeText(best, std::to_string(m_clonesSaved));
                best->setScale(1.0f);
                shrinkTo(best, 30.0f);
            }
        }
        // Swings between 0 and 1 and back about every 1.26 s: it is 0 at time 0 and 1 at about
        // 0.63 s. The number and its caption get the same colour and pulse together.
        const float t = (1.0f - std::cos(5.0f * m_openTime)) / 2.0f;
        const engine::Color3B pulse = toEngine(blendColors(toData(kDim), toData(kBright), t));
        setNodeColor(findPath({ResultStoryTags::kBest}), pulse);
        setNodeColor(findPath({ResultStoryTags::kBestCaption}), pulse);
    }
}

void LevelResultLayer::revealEggs() {
    for (size_t i = 0; i < 3; ++i) {
        engine::Sprite* egg = m_eggSprite[i];
        // Slots without a new mission have a negative time and no sprite.
        if (m_eggRevealTime[i] < 0.0f || !egg) {
            continue;
        }
        // A flight lasts a sixth of a second: an egg due at 0.25 s lands at about 0.42 s. Before
        // its time p stays 0 and the egg is invisible.
        const float p = std::clamp(6.0f * (m_openTime - m_eggRevealTime[i]), 0.0f, 1.0f);
        // Must be read before the opacity is set below. It is true in the one frame in which the
        // egg arrives, so the cue sounds once.
        const bool landing = p >= 1.0f && egg->getOpacity() < 255;
        egg->setPosition(m_eggStart[i] * (1.0f - p) + m_missionIconPos[i] * p);
        egg->setOpacity(static_cast<uint8_t>(255.0f * p));
        // Shrinks from six times its size to normal; halfway it is at 3.5.
        egg->setScale(6.0f * (1.0f - p) + p);
        setNodeColor(findPath({ResultStoryTags::kFirstMissionText + static_cast<int32_t>(i)}),
                     toEngine(blendColors(toData(kDim), toData(kBright), p)));
        if (landing) {
            bool laterEgg = false;
            // Reveal times grow with the slot, so a later slot with a flight means that this egg
            // is not the last one. The strong cue waits for the last egg, and needs all three
            // missions done.
            for (size_t j = i + 1; j < 3; ++j) {
                laterEgg = laterEgg || m_eggRevealTime[j] >= 0.0f;
            }
            playResultCue(kEggLandingCue, m_missionsDone == 3 && !laterEgg ? 0.75f : 0.25f);
        }
    }
}

void LevelResultLayer::saveOnce() {
    // Latched: the counter and the eggs end in either order, and the save is written once both
    // have.
    if (m_saved || !m_counterDone) {
        return;
    }
    for (size_t i = 0; i < 3; ++i) {
        // An opacity below 255 means that the egg is still in the air, so the save waits for
        // another frame.
        if (m_eggRevealTime[i] >= 0.0f && m_eggSprite[i] && m_eggSprite[i]->getOpacity() < 255) {
            return;
        }
    }
    // Set even if the world has no save, which ends the checking for good.
    m_saved = true;
    if (m_world->m_save) {
        m_world->m_save->save();
        ++m_savesWritten;
    }
}

// Lifecycle -----------------------------------------------------------------------------------

void LevelResultLayer::onEnter() {
    // The screen comes in locked. stepPadLock() opens it once the slide in is done.
    locked = true;
    Layer::onEnter();
}

void LevelResultLayer::onExit() {
    // The flag pairs adding and removing the delegate, since both this method and the slide out
    // for the leaderboards may take it away. Left in place, the dispatcher would go on sending
    // touches to a screen that is no longer shown.
    if (m_touchRegistered) {
        engine::Director::instance()->getTouchDispatcher()->removeDelegate(this);
        m_touchRegistered = false;
    }
    Layer::onExit();
    // The world shows undimmed again, and its sound comes back to full.
    m_dim = 0.0f;
    if (WorldRenderControl* tint = tintOf(m_world)) {
        tint->setLightTintStrength(0.0f);
        if (dynamic_cast<WorldRenderLayer*>(tint) && g_worldRenderState &&
            g_worldRenderState->effectMode == 1) {
            // The tint is off: the world is drawn straight again, and the next screen's preset applies.
            g_worldRenderState->effectMode = 0;
        }
    }
    if (m_world) {
        m_world->m_soundFactorTarget = 1.0f;
    }
}

void LevelResultLayer::onMenuAnimationStarted(int direction) {
    if (direction == kIn) {
        locked = true;
        // Back from the leaderboards, achievements may have been looked at.
        refreshLeaderboardsButton();
    }
}

void LevelResultLayer::onMenuAnimationFinished(int direction) {
    if (direction == kIn) {
        m_inAnimationDone = true;
        // Touches are accepted from the end of the slide in, not during it. After the leaderboards
        // the same call registers the screen again, and the flag prevents a second registration.
        if (!m_touchRegistered) {
            engine::Director::instance()->getTouchDispatcher()->addTargetedDelegate(this, -127, true);
            m_touchRegistered = true;
        }
        return;
    }
    // Slides out for different reasons: only leaderboardsPressed() sets the pending action to 1.
    // The slide out in nextLevel() does not set it, and its end is left to update().
    if (direction == kOut && m_pendingAction == 1) {
        m_pendingAction = 0;
        // Given up while the social menu is open; the next slide in registers it again.
        if (m_touchRegistered) {
            engine::Director::instance()->getTouchDispatcher()->removeDelegate(this);
            m_touchRegistered = false;
        }
        if (MenuLayers::socialMenu) {
            const bool coop = m_world->levelInfo() && m_world->levelInfo()->mode() == GameMode::Coop;
            // The social menu over this screen, which slides it back in when it closes.
            if (engine::Layer* social = MenuLayers::socialMenu(m_world, this, coop)) {
                addChildWithZAndTag(social, 0, kPopupTag);
            }
        }
    }
}

void LevelResultLayer::setResultOpacity(int32_t opacity) {
    if (m_fadeLayer) {
        // The value is how visible the result is, and the black layer gets the opposite: an
        // opacity of 55 gives the layer 200. Until startEndFade() has made the layer, nothing
        // happens.
        m_fadeLayer->setOpacity(static_cast<uint8_t>(255 - std::clamp(opacity, 0, 255)));
    }
}

// Input ---------------------------------------------------------------------------------------

void LevelResultLayer::onSystemKey(int code) {
    if (code == 1 && !locked) {
        levelSelectionPressed(nullptr);
    }
}

void LevelResultLayer::onButtonDown(int player, engine::PadButton button) {
    if (button == kKeyActivate && m_pages && m_pages->running() && m_root->isVisible()) {
        // The activate key skips ahead while the pages run, whether the pad is free or not.
        m_pages->skipResultPages();
        return;
    }
    if (locked) {
        return;
    }
    if (button == kKeyBack) {
        onSystemKey(1);
        return;
    }
    if (button == engine::PadButton::Y) {
        Node* leaderboards = findPath({ResultStoryTags::kLeaderboards});
        if (leaderboards && leaderboards->isVisible()) {
            leaderboardsPressed(nullptr);
        }
        return;
    }
    // Relies on the direction keys and the activate key lying between these two in the enum.
    if (button < kKeyUp || button > kKeyActivate) {
        return;
    }
    // The navigator gets the key first. When left or right has moved the focus the key is used up;
    // a rating changes only if the focus stayed on the row.
    Node* before = focusedItem();
    handlePadKey(player, button);
    if (!communityLevel() || focusedItem() != before || (button != kKeyLeft && button != kKeyRight)) {
        return;
    }
    const Item* entry = before ? item(before) : nullptr;
    if (!entry || (entry->tag != 12 && entry->tag != 13)) {
        return;
    }
    // One press is a quarter of the scale: from 0.5 to 0.75, and at 1.0 a further press to the
    // right stays at 1.0.
    const float step = button == kKeyLeft ? -0.25f : 0.25f;
    if (entry->tag == 12) {
        setFunRating(snapRating(std::clamp(m_funRating + step, 0.0f, 1.0f)), true, true, true, false);
    } else {
        setDifficultyRating(snapRating(std::clamp(m_difficultyRating + step, 0.0f, 1.0f)), true, true, true,
                            false);
    }
}

void LevelResultLayer::onPadItemActivated(int tag, engine::PadButton) {
    // A key from the first quarter of a second is dropped, even if the lock is already off.
    if (locked || m_openTime < 0.25f) {
        return;
    }
    // These four replay, restart or move on. Dropping the pad items keeps a second press from
    // firing again, as the lock alone could be lifted by stepPadLock() in the next frame.
    if (tag >= 1 && tag <= 4) {
        locked = true;
        clearItems();
    }
    switch (tag) {
    case 0:
        // Multiplayer may ask a question first. If the player stays, the items must still be
        // there, so leaveMatch() clears them later.
        if (m_kind != MultiplayerLayout) {
            clearItems();
        }
        levelSelectionPressed(nullptr);
        break;
    case 1:
        replayPressed(nullptr);
        break;
    case 2:
        restart(nullptr);
        break;
    case 3:
        nextRound(nullptr);
        break;
    case 4:
        nextLevel(nullptr);
        break;
    case 6:
        leaderboardsPressed(nullptr);
        break;
    case 7:
        recommendPressed(nullptr);
        break;
    case 8:
        reportLevelPressed(nullptr);
        break;
    case 9:
        rateLevelPressed(nullptr);
        break;
    case 10:
        showStatsPressed(nullptr);
        break;
    case 11:
        // The null sender is a signal: it tells openInEditorPressed() that the pad was used, which
        // brings up the notice about pad support first.
        openInEditorPressed(nullptr);
        break;
    default:
        break;
    }
}

bool LevelResultLayer::onTouchBegan(engine::Touch* touch, void*) {
    // One finger drags at a time; a second touch is claimed but changes nothing.
    if (!communityLevel() || m_dragTouch) {
        return true;
    }
    Node* panel = findPath({ResultCommunityTags::kRating});
    if (!panel || !panel->isVisible()) {
        return true;
    }
    for (int32_t r = 0; r < 2; ++r) {
        Node* track = findPath({ResultCommunityTags::kRating, kRatingRows[r], kRowTrack});
        if (!track) {
            continue;
        }
        // In the track's own space the comparison with its content size holds whatever its place
        // and scale on the screen.
        const engine::Point local = track->convertToNodeSpace(touch->getLocation());
        const engine::Size size = track->getContentSize();
        if (local.x >= 0.0f && local.y >= 0.0f && local.x <= size.width && local.y <= size.height) {
            // Stored as row plus one, so that 0 can mean that nothing is being dragged.
            m_draggedRow = r + 1;
            m_dragTouch = touch;
            // Moves the value to the finger at once, so that a plain tap on the track sets a
            // rating too.
            onTouchMoved(touch, nullptr);
            break;
        }
    }
    return true;
}

void LevelResultLayer::onTouchMoved(engine::Touch* touch, void*) {
    if (touch != m_dragTouch || m_draggedRow == 0) {
        return;
    }
    Node* track = findPath({ResultCommunityTags::kRating, kRatingRows[m_draggedRow - 1], kRowTrack});
    if (!track) {
        return;
    }
    const engine::Point local = track->convertToNodeSpace(touch->getLocation());
    const float value = ratingAtTrack(local.x, 0.0f, track->getContentSize().width);
    // The value follows the finger without being snapped, and without a forced redraw, so a touch
    // that does not change it costs nothing.
    setRatingRow(m_draggedRow - 1, value, true, false, true, false);
}

void LevelResultLayer::onTouchEnded(engine::Touch* touch, void*) {
    if (touch == m_dragTouch && m_draggedRow != 0) {
        // The drag ends first, then both ratings are snapped and drawn again. The row that was not
        // dragged goes through the same steps.
        m_draggedRow = 0;
        m_dragTouch = nullptr;
        setFunRating(snapRating(m_funRating), true, true, true, false);
        setDifficultyRating(snapRating(m_difficultyRating), true, true, true, false);
        return;
    }
    if (m_pages && m_pages->running() && m_root->isVisible()) {
        // A tap while the pages run skips ahead.
        m_pages->skipResultPages();
    }
}

void LevelResultLayer::onTouchCancelled(engine::Touch* touch, void*) {
    if (touch == m_dragTouch) {
        // Ends the drag without the snapping of a normal release.
        m_draggedRow = 0;
        m_dragTouch = nullptr;
    }
}

// Translates the handler names in the layout files. Some names share a handler, since the layouts
// call the same action differently: "restart:" and "restartLevelPressed:" both restart, and
// "continuePressed:" leaves as "levelSelectionPressed:" does. A renamed button in a layout needs
// its name in this table.
engine::MenuSelector LevelResultLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    // "takeLevelThumbnailPressed:" and any other name bind nothing.
    static const engine::ui::MenuHandlerName<LevelResultLayer> handlers[] = {
        {"replayPressed:", &LevelResultLayer::replayPressed},
        {"restartLevelPressed:", &LevelResultLayer::restart},
        {"mainMenu:", &LevelResultLayer::mainMenu},
        {"levelSelectionPressed:", &LevelResultLayer::levelSelectionPressed},
        {"restart:", &LevelResultLayer::restart},
        {"nextRound:", &LevelResultLayer::nextRound},
        {"nextLevel:", &LevelResultLayer::nextLevel},
        {"screenshotPressed:", &LevelResultLayer::screenshotPressed},
        {"leaderboardsPressed:", &LevelResultLayer::leaderboardsPressed},
        {"editLevelPressed:", &LevelResultLayer::editLevelPressed},
        {"hudPressed:", &LevelResultLayer::hudPressed},
        {"debugPressed:", &LevelResultLayer::debugPressed},
        {"resume:", &LevelResultLayer::resume},
        {"rateLevelPressed:", &LevelResultLayer::rateLevelPressed},
        {"showStatsPressed:", &LevelResultLayer::showStatsPressed},
        {"continuePressed:", &LevelResultLayer::levelSelectionPressed},
        {"openInEditorPressed:", &LevelResultLayer::openInEditorPressed},
        {"recommendPressed:", &LevelResultLayer::recommendPressed},
        {"reportLevelPressed:", &LevelResultLayer::reportLevelPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

engine::ui::LayoutControlSelector LevelResultLayer::resolveControlSelector(Object*, const std::string&) {
    return nullptr;
}

// Actions -------------------------------------------------------------------------------------

void LevelResultLayer::go(const ResultDestination& destination) {
    // The hook replaces the change of scene altogether, so the world and the director are left
    // alone.
    if (leave) {
        leave(destination);
        return;
    }
    replaceWithLoadingScene(m_world, destination);
}

GameSetup LevelResultLayer::setupOfPlayers() const {
    GameSetup setup;
    setup.coop = m_world->levelInfo() && m_world->levelInfo()->mode() == GameMode::Coop;
    for (const Player* player : m_world->m_activePlayers) {
        // The setup is filled for the player indexes 0 to 3; a player outside that range is
        // skipped, and a slot without a player keeps its default.
        if (player && player->index >= 0 && player->index < 4) {
            setup.avatarIds[player->index] = player->avatarId;
        }
    }
    return setup;
}

void LevelResultLayer::startEndFade(uint32_t flags) {
    if (!m_fadeLayer) {
        const engine::Size window = engine::engineWindowSize();
        // Starts fully transparent; setResultOpacity() darkens it as the result fades.
        m_fadeLayer =
            engine::LayerColor::createWithSize(engine::Color4B{0, 0, 0, 0}, window.width, window.height);
        if (m_fadeLayer) {
            // Held by the screen itself, so that the pointer stays good even if the layer is
            // removed from its parent. The destructor gives it back.
            m_fadeLayer->retain();
            addChildWithZAndTag(m_fadeLayer, 100, -1);
        }
    }
    // The flags are handed over before the state changes, so the fade begins with the next round
    // already chosen.
    m_world->chooseNextRound(flags);
    m_world->setState(PlayState::EndFade);
}

void LevelResultLayer::leaveThroughWorld(uint32_t resetFlags) {
    // Resets the world in place, without a change of scene. The order matters: save, leave the
    // scene, reset, then show the HUD again.
    World* world = m_world;
    if (world->m_save) {
        world->m_save->save();
        ++m_savesWritten;
    }
    // The screen leaves the scene before the reset, which must not find it there; it lives on to
    // the end of this call.
    retain();
    if (Node* parent = getParent()) {
        parent->removeChildByTagWithCleanup(getTag(), true);
    }
    world->reset(resetFlags);
    if (world->m_hud) {
        world->m_hud->setHudShown(true);
    }
    // Gives back the retain() above, but not at once: the handlers that called this method are
    // still running in this object.
    autorelease();
}

void LevelResultLayer::restart(Object*) {
    // A multiplayer round ends through the world's fade, and the reset follows from the flags.
    // Other levels are reset on the spot.
    if (m_world->levelInfo() && m_world->levelInfo()->mode() == GameMode::Multiplayer) {
        startEndFade(ResetNewAttempt);
        return;
    }
    leaveThroughWorld(ResetNewAttempt);
}

void LevelResultLayer::replayPressed(Object*) {
    leaveThroughWorld(ResetReplay);
}

void LevelResultLayer::nextRound(Object*) {
    World& world = *m_world;
    // The index counts from 0. With 3 levels of 2 rounds the total is 6, and at index 5 played is
    // 6: the match is over and starts afresh. An empty playlist counts as one level.
    const int32_t played = world.match().roundIndex() + 1;
    const int32_t total = static_cast<int32_t>(std::max<size_t>(world.match().levels().size(), 1)) *
                          world.match().roundsPerLevel();
    if (communityLevel() || played >= total) {
        restart(nullptr);
        return;
    }
    // The extra flag is what separates moving on from a restart, which passes the new attempt
    // alone.
    startEndFade(ResetNewAttempt | ResetNextRound);
}

void LevelResultLayer::nextLevel(Object*) {
    if (m_kind == EditorLayout) {
        return;
    }
    if (communityLevel()) {
        ResultDestination to;
        // While downloads are waiting the way leads to them, with the community screen as the
        // place to return to.
        if (!onlineContent().pendingShortIds.empty()) {
            to.kind = SceneKind::PendingDownloads;
            to.returnTarget = SceneKind::Community;
        } else {
            to.kind = SceneKind::Community;
            to.index = 1;
        }
        go(to);
        return;
    }
    if (m_world->playState().state() == PlayState::Done) {
        // The world fades out and ends the level, then goes on to the next one.
        m_world->setState(PlayState::EndFade);
        // Makes update() remove the screen after a quarter of a second, and keeps stepPadLock()
        // from unlocking in the meantime.
        m_closing = true;
        m_closeStarted = m_openTime;
        locked = true;
        startMenuAnimation(0.0f, kOut);
        return;
    }
    // In other states the screen stays and the black layer covers it during the fade.
    startEndFade(ResetNewAttempt);
}

void LevelResultLayer::mainMenu(Object*) {
    if (m_kind == EditorLayout) {
        return;
    }
    ResultDestination to;
    // A community level goes back to the community screen and not to the main menu.
    if (communityLevel()) {
        to.kind = SceneKind::Community;
        to.index = 1;
    } else {
        to.kind = SceneKind::MainMenu;
    }
    go(to);
}

void LevelResultLayer::levelSelectionPressed(Object*) {
    if (m_kind == EditorLayout) {
        return;
    }
    ResultDestination to;
    if (communityLevel()) {
        to.kind = SceneKind::Community;
        to.index = 1;
        go(to);
        return;
    }
    if (m_kind == MultiplayerLayout) {
        // After the match's last round nothing is lost by leaving: no question asked.
        if (isLastMatchRound(*m_world)) {
            leaveMatch();
            return;
        }
        if (showEndOfMatchConfirmation(
                this, kMatchPopupTag, this,
                static_cast<engine::ui::LayoutControlSelector>(&LevelResultLayer::onEndMatchConfirmed))) {
            // Done only if the question really opened. Otherwise the result would vanish with
            // nothing in its place.
            locked = true;
            m_root->setVisible(false);
            if (Node* extra = findChildByTag(kSpareOverlayTag)) {
                extra->setVisible(false);
            }
        }
        return;
    }
    const int32_t level = m_world->levelId();
    to.setup = setupOfPlayers();
    to.setup.packId = packIdOfLevel(level);
    // The card's place in the list depends on whether it is the co-op list, so setupOfPlayers()
    // has to run first.
    to.setup.levelIndex = levelCardSlot(level, to.setup.coop);
    to.index = to.setup.packId;
    // Pack ids from 4 on belong to the online level list. The story list below 4 also needs the
    // time of day.
    if (to.setup.packId >= 4) {
        to.kind = SceneKind::OnlineLevelList;
    } else {
        clearItems();
        to.kind = SceneKind::LevelSelect;
        to.timeOfDay = timeOfDayOfLevel(level);
    }
    go(to);
}

void LevelResultLayer::onEndMatchConfirmed(Object* button, uint32_t) {
    // The player stays: what the question had hidden is shown again, and the buttons work as
    // before.
    if (!endOfMatchConfirmed(button)) {
        locked = false;
        m_root->setVisible(true);
        if (Node* extra = findChildByTag(kSpareOverlayTag)) {
            extra->setVisible(true);
        }
        return;
    }
    leaveMatch();
}

void LevelResultLayer::leaveMatch() {
    ResultDestination to;
    to.setup = setupOfPlayers();
    // The multiplayer level selection starts from the match's playlist and rounds per level.
    to.setup.playerCount = m_world->match().roundsPerLevel();
    to.setup.values = m_world->match().levels();
    clearItems();
    if (communityLevel()) {
        to.kind = SceneKind::Community;
        to.index = 1;
    } else {
        to.kind = SceneKind::MultiplayerLevelSelect;
    }
    go(to);
}

void LevelResultLayer::leaderboardsPressed(Object*) {
    // Tested here as well because a touch and the Y button come in without the check in
    // onPadItemActivated().
    if (locked) {
        return;
    }
    locked = true;
    // Just notes the wish and starts the slide out. onMenuAnimationFinished() opens the menu when
    // the screen is out of the way.
    m_pendingAction = 1;
    startMenuAnimation(0.0f, kOut);
}

void LevelResultLayer::screenshotPressed(Object*) {}

namespace {

// The level editor behind the play HUD of an editor world's test play; null elsewhere.
EditorHud* editorOfWorld(const World* world) {
    if (!world || !world->m_editor) {
        return nullptr;
    }
    // The cast fails for a HUD of another kind or for none, and the callers then do nothing.
    auto* hud = dynamic_cast<GameHudLayer*>(world->m_hud);
    return hud ? hud->editorHud() : nullptr;
}

} // namespace

void LevelResultLayer::editLevelPressed(Object*) {
    // Back to editing: the editor removes the play's overlays, this screen among them.
    if (EditorHud* editor = editorOfWorld(m_world)) {
        editor->setMode(EditorMode::Editing);
    }
}

void LevelResultLayer::hudPressed(Object*) {
    if (EditorHud* editor = editorOfWorld(m_world)) {
        // Switches between the modes 0 and 2; a mode other than 0 goes back to 0.
        editor->setHudMode(editor->hudMode() == 0 ? 2 : 0);
    }
}

void LevelResultLayer::debugPressed(Object*) {
    if (EditorHud* editor = editorOfWorld(m_world)) {
        editor->setPlayLayerMask(!editor->playLayersOnly());
    }
}

void LevelResultLayer::resume(Object*) {
    if (!communityLevel()) {
        return;
    }
    ResultDestination to;
    to.kind = SceneKind::Community;
    to.index = 1;
    go(to);
}

void LevelResultLayer::playResultSound(int32_t event) {
    playResultCue(event, 0.0f);
}

void LevelResultLayer::showRoot() {
    // The way back for a layer that covers the result: the share layer calls this when it closes.
    m_root->setVisible(true);
    locked = false;
}

void LevelResultLayer::recommendPressed(Object*) {
    m_root->setVisible(false);
    Node* layer = makeShareLayer ? makeShareLayer(*this, 0) : nullptr;
    Node* running = engine::Director::instance()->getRunningScene();
    // Without a layer or a running scene the root is shown again, so that the player is not left
    // with an empty screen.
    if (!layer || !running) {
        m_root->setVisible(true);
        return;
    }
    // Put into the scene under the popup tag, by which stepPadLock() finds it and keeps the pad
    // locked.
    running->addChildWithZAndTag(layer, 0, kPopupTag);
    locked = true;
}

void LevelResultLayer::reportLevelPressed(Object*) {
    m_root->setVisible(false);
    // The same steps as for recommending; mode 1 turns the layer into the report.
    Node* layer = makeShareLayer ? makeShareLayer(*this, 1) : nullptr;
    Node* running = engine::Director::instance()->getRunningScene();
    if (!layer || !running) {
        m_root->setVisible(true);
        return;
    }
    running->addChildWithZAndTag(layer, 0, kPopupTag);
    locked = true;
}

// Rating panel --------------------------------------------------------------------------------

void LevelResultLayer::rateLevelPressed(Object*) {
    // Showing the panel hides the rate button that was just pressed, so the focus must move to the
    // statistics button that takes its place. The old item gets its normal scale back first, or it
    // would stay enlarged.
    showRatingPanel();
    if (Node* stats = linkPanelButton(true)) {
        restoreItemScale(focusedItem());
        focusItem(stats);
    }
}

void LevelResultLayer::showStatsPressed(Object*) {
    // The reverse of rateLevelPressed(): the rate button appears and takes the focus.
    showLevelInfoPanel();
    if (Node* rate = linkPanelButton(false)) {
        restoreItemScale(focusedItem());
        focusItem(rate);
    }
}

Node* LevelResultLayer::linkPanelButton(bool ratingShown) {
    // Picks the button that belongs to the visible panel: statistics beside the ratings, rate
    // beside the level info. It runs at the build and again at each switch, since the neighbours
    // must then point to the other button.
    Node* button = findPath({ResultCommunityTags::kPanelButtons,
                             ratingShown ? ResultCommunityTags::kStatistics : ResultCommunityTags::kRate});
    // Null tells the callers to leave the focus where it is.
    if (!shown(button) || !isItem(button)) {
        return nullptr;
    }
    Node* restartButton = findPath({ResultCommunityTags::kRestart, ResultCommunityTags::kButtonPart});
    Node* replay = findPath({ResultCommunityTags::kReplay, ResultCommunityTags::kButtonPart});
    if (replay) {
        setLink(replay, 0, kKeyRight, button);
        setLink(button, 0, kKeyLeft, replay);
    }
    if (Node* leaderboards = leaderboardsButton(); leaderboards && isItem(leaderboards)) {
        setLink(button, 0, kKeyUp, leaderboards);
        setLink(leaderboards, 0, kKeyDown, button);
    }
    if (ratingShown) {
        // Up from the buttons below the rows reaches the lower row, and down from it the restart;
        // down from replay the upper row, and up from it replay.
        Node* fun = findPath({ResultCommunityTags::kRating, ResultCommunityTags::kFunRow});
        if (replay && fun) {
            setLink(replay, 0, kKeyDown, fun);
            setLink(fun, 0, kKeyUp, replay);
        }
        Node* difficulty = findPath({ResultCommunityTags::kRating, ResultCommunityTags::kDifficultyRow});
        if (difficulty) {
            if (restartButton) {
                setLink(restartButton, 0, kKeyUp, difficulty);
                setLink(difficulty, 0, kKeyDown, restartButton);
            }
            if (replay) {
                setLink(replay, 0, kKeyUp, difficulty);
            }
        }
        return button;
    }
    // The rows are hidden: up (and down) from the buttons below them go nowhere.
    for (Node* node : {restartButton, replay}) {
        if (node) {
            // A link to itself replaces the one to the hidden row, so the focus stays put instead
            // of landing on something invisible.
            setLink(node, 0, kKeyUp, node);
        }
    }
    if (replay) {
        setLink(replay, 0, kKeyDown, replay);
    }
    return button;
}

void LevelResultLayer::showRatingPanel() {
    if (!communityLevel() && m_kind != EditorLayout) {
        return;
    }
    auto show = [this](std::initializer_list<int32_t> path, bool visible) {
        if (Node* node = findPath(path)) {
            node->setVisible(visible);
        }
    };
    show({ResultCommunityTags::kPanelButtons, ResultCommunityTags::kStatistics}, true);
    show({ResultCommunityTags::kInfo}, false);
    show({ResultCommunityTags::kPanelButtons, ResultCommunityTags::kRate}, false);
    show({ResultCommunityTags::kRating}, true);
    OnlineContent& online = onlineContent();
    const std::string& id = online.currentLevel().serviceLevelId;
    // Negative in both means not loaded yet. The stored rating is read once, so switching to the
    // statistics and back does not overwrite what the player has set since.
    if (m_funRating < 0.0f && m_difficultyRating < 0.0f) {
        online.communityProgress().communityLevelRating(id, m_funRating, m_difficultyRating);
        m_rated = online.communityProgress().isCommunityLevelRated(id);
    }
    // The level has no stored rating, but the player has already chosen one: that choice is shown
    // as if it were stored.
    if (!m_rated && online.ratingChosen) {
        m_funRating = online.chosenRatings[0];
        m_difficultyRating = online.chosenRatings[1];
        m_rated = true;
    }
    // After the loading, so that the negative mark for no rating becomes an empty bar and not a
    // negative width.
    m_funRating = std::max(m_funRating, 0.0f);
    m_difficultyRating = std::max(m_difficultyRating, 0.0f);
    if (!m_rated) {
        // Puts the starting values in place without setting ratingChosen, so they do not count as
        // a choice.
        online.chosenRatings = {m_funRating, m_difficultyRating};
    }
    refreshRatingPanel(m_rated);
}

void LevelResultLayer::showLevelInfoPanel() {
    if (!communityLevel() && m_kind != EditorLayout) {
        return;
    }
    using Tags = ResultCommunityTags;
    // The mirror image of showRatingPanel(). A second tag of -1 marks a path with one step.
    for (const auto& [path, visible] :
         {std::pair{std::array<int32_t, 2>{Tags::kPanelButtons, Tags::kStatistics}, false},
          std::pair{std::array<int32_t, 2>{Tags::kInfo, -1}, true},
          std::pair{std::array<int32_t, 2>{Tags::kPanelButtons, Tags::kRate}, true},
          std::pair{std::array<int32_t, 2>{Tags::kRating, -1}, false}}) {
        Node* node = path[1] < 0 ? findPath({path[0]}) : findPath({path[0], path[1]});
        if (node) {
            node->setVisible(visible);
        }
    }
}

void LevelResultLayer::refreshRatingPanel(bool rated) {
    for (int32_t row : kRatingRows) {
        for (int32_t part : {kRowFill, kRowCap}) {
            if (Node* node = findPath({ResultCommunityTags::kRating, row, part})) {
                // Fill and cap stay hidden until there is a rating, so an unrated level does not
                // look like one rated 0. The first input in setRatingRow() shows them.
                node->setVisible(rated);
            }
        }
    }
    m_funRating = std::clamp(snapRating(m_funRating), 0.0f, 1.0f);
    m_difficultyRating = std::clamp(snapRating(m_difficultyRating), 0.0f, 1.0f);
    // Drawn with input off, so that showing a stored rating is not taken for a choice. The redraw
    // is forced because the value equals the stored one, and quiet skips the face's motion.
    setFunRating(m_funRating, false, true, true, true);
    setDifficultyRating(m_difficultyRating, false, true, true, true);
}

void LevelResultLayer::setFunRating(float value, bool input, bool redraw, bool stars, bool quiet) {
    setRatingRow(0, value, input, redraw, stars, quiet);
}

void LevelResultLayer::setDifficultyRating(float value, bool input, bool redraw, bool stars, bool quiet) {
    setRatingRow(1, value, input, redraw, stars, quiet);
}

void LevelResultLayer::setRatingRow(int32_t row, float value, bool input, bool redraw, bool stars,
                                    bool quiet) {
    // The one place that changes a rating, for dragging, pad steps and redraws. The flag input
    // marks a choice by the player, redraw forces the drawing of an unchanged value, stars updates
    // the stars and the face, and quiet suppresses the face's animation.
    float& stored = row == 0 ? m_funRating : m_difficultyRating;
    if (value == stored && !redraw) {
        return;
    }
    if (input) {
        // The first input on either row uncovers the bars of both, as the two ratings are kept
        // together.
        for (int32_t r : kRatingRows) {
            if (Node* fill = findPath({ResultCommunityTags::kRating, r, kRowFill})) {
                fill->setVisible(true);
            }
            if (Node* cap = findPath({ResultCommunityTags::kRating, r, kRowCap})) {
                cap->setVisible(true);
            }
        }
        OnlineContent& online = onlineContent();
        online.ratingChosen = 1;
        // The other row gives its present value: fun set to 0.75 with difficulty at 0.5 stores
        // 0.75 and 0.5.
        online.chosenRatings = {row == 0 ? value : m_funRating, row == 1 ? value : m_difficultyRating};
    }
    stored = value;
    Node* rowNode = findPath({ResultCommunityTags::kRating, kRatingRows[row]});
    if (!rowNode) {
        return;
    }
    // With -1 no star counts as reached.
    const int32_t shown = stars ? ratingStarIndex(value) : -1;
    for (int32_t s = 0; s < 5; ++s) {
        Node* star = rowNode->findChildByTag(kRowFirstStar + s);
        if (!star) {
            continue;
        }
        // The rows show a missing star differently: difficulty hides it, fun paints it black.
        if (row == 1) {
            star->setVisible(s <= shown);
        } else {
            setNodeColor(star, s <= shown ? engine::Color3B{255, 255, 255} : engine::Color3B{0, 0, 0});
        }
    }
    Node* track = rowNode->findChildByTag(kRowTrack);
    Node* fill = rowNode->findChildByTag(kRowFill);
    Node* cap = rowNode->findChildByTag(kRowCap);
    if (track && fill) {
        // A track 200 wide at 0.75 needs a bar of 150; if the fill image is 50 wide, its scale
        // becomes 3. The cap is then set at the bar's right end.
        const float width = track->getContentSize().width * track->getScaleX();
        const float fillWidth = fill->getContentSize().width;
        fill->setScaleX(fillWidth > 0.0f ? width * value / fillWidth : 0.0f);
        if (cap) {
            cap->setPosition(engine::Point(fill->getPosition().x + width * value, cap->getPosition().y));
        }
    }
    // Only the fun row has a face to animate.
    if (row != 0 || !stars) {
        return;
    }
    Node* face = rowNode->findChildByTag(kRowFace);
    Node* copy = rowNode->findChildByTag(kRowFaceCopy);
    if (face && copy) {
        animateFunFace(rowNode, face, copy, shown, quiet);
    }
}

// The fun row's face: dim and small below five stars; at five it pops up to full size while its
// copy swells and fades out behind it. A quiet drawing (the panel shown anew) skips the motion.
void LevelResultLayer::animateFunFace(Node* row, Node* face, Node* copy, int32_t starIndex, bool quiet) {
    Node* cap = row->findChildByTag(kRowCap);
    // The face's place in the drawing order is also its state: 15 is full size, 10 or below is
    // small. Testing it lets the change run once, however often the value is redrawn on the same
    // side of the fifth star.
    if (starIndex < 4 && face->getZOrder() > 10) {
        setNodeOpacity(face, 150);
        row->reorderChild(face, 10);
        if (cap) {
            row->reorderChild(cap, 15);
        }
        if (!quiet) {
            face->stopAllActions();
            copy->stopAllActions();
            face->runAction(engine::ScaleTo::create(0.15f, 0.8f));
            setNodeOpacity(copy, 0);
            copy->setScale(0.0f);
        }
    } else if (starIndex == 4 && face->getZOrder() < 15) {
        setNodeOpacity(face, 255);
        row->reorderChild(face, 15);
        if (cap) {
            row->reorderChild(cap, 10);
        }
        // Earlier motions are stopped so that they do not pull at the scale set from here on.
        face->stopAllActions();
        copy->stopAllActions();
        if (quiet) {
            setNodeOpacity(copy, 0);
            copy->setScale(0.0f);
            return;
        }
        face->setScale(0.0f);
        face->runAction(engine::ScaleTo::create(0.15f, 1.0f));
        setNodeOpacity(copy, 255);
        // Growth and fading run side by side, and the copy is invisible by 0.25 s.
        copy->runAction(engine::ScaleTo::create(0.2f, 3.0f));
        copy->runAction(engine::FadeTo::create(0.25f, 0));
    }
}

// Open in the editor --------------------------------------------------------------------------

void LevelResultLayer::showPopup(Node* popup, int32_t tag) {
    popup->setPosition(engine::Point(0.0f, 0.0f));
    addChildWithZAndTag(popup, 100, tag);
    // The handler of the popup's choice must undo both steps below, or leave the screen; nothing
    // else brings the root back.
    locked = true;
    m_root->setVisible(false);
}

void LevelResultLayer::openInEditorPressed(Object* sender) {
    // A touch comes with a sender and goes straight on. The pad passes null and gets the question
    // first.
    if (sender) {
        checkOwnLevel();
        return;
    }
    auto* popup = engine::ui::PopupLayer::create(
        localizedText("EDITOR_NO_PAD_SUPPORT"), localizedText("EDITOR_NO_PAD_SUPPORT_DESC"), this,
        static_cast<engine::ui::LayoutControlSelector>(&LevelResultLayer::onNoPadSupportChoice), true);
    if (!popup) {
        return;
    }
    // The second argument tells the choices apart in onNoPadSupportChoice(): 0 cancels, another
    // value goes on.
    popup->addButton(localizedText("CONTINUE"), 2);
    popup->addButton(localizedText("CANCEL"), 0);
    popup->linkButtons(0);
    // With a pad only the cancel button can be reached.
    Node* cancel = popup->focusedItem();
    engine::Array* buttons = popup->layoutRoot() ? popup->layoutRoot()->getChildren() : nullptr;
    if (cancel && buttons) {
        // Takes away the links from the cancel button to the others, and leaves those in the other
        // direction.
        for (Object* child : *buttons) {
            auto* other = dynamic_cast<Node*>(child);
            if (other && other != cancel && popup->isItem(other)) {
                popup->removeLinks(cancel, other);
            }
        }
    }
    showPopup(popup, kPopupTag);
}

void LevelResultLayer::onNoPadSupportChoice(Object* button, uint32_t) {
    locked = false;
    auto* node = dynamic_cast<Node*>(button);
    // Going on keeps the root hidden, as either another popup or the editor follows. A sender that
    // is not a node counts as cancelling.
    if (node && node->getTag() != 0) {
        checkOwnLevel();
        return;
    }
    m_root->setVisible(true);
}

void LevelResultLayer::checkOwnLevel() {
    if (!communityLevel()) {
        m_root->setVisible(true);
        return;
    }
    OnlineContent& online = onlineContent();
    // A level the player did not publish opens as a copy without a question. For the player's own,
    // the popup below offers a duplicate or the original.
    if (!isOwnEditorLevel(online.currentLevel(), editorLevelSlots(), online.communityProgress())) {
        openLevelAsCopy();
        return;
    }
    auto* popup = engine::ui::PopupLayer::create(
        localizedText("OPENING_YOUR_OWN_LEVEL"), localizedText("OPENING_YOUR_OWN_LEVEL_TEXT"), this,
        static_cast<engine::ui::LayoutControlSelector>(&LevelResultLayer::onOwnLevelChoice), true);
    if (!popup) {
        return;
    }
    popup->addButton(localizedText("DUPLICATE"), 2);
    popup->addButton(localizedText("MODIFY"), 0);
    popup->linkButtons(0);
    showPopup(popup, kPopupTag);
}

void LevelResultLayer::onOwnLevelChoice(Object* button, uint32_t) {
    locked = false;
    auto* node = dynamic_cast<Node*>(button);
    // Here 0 stands for modifying the original and another value for the duplicate.
    if (node && node->getTag() != 0) {
        openLevelAsCopy();
        return;
    }
    OnlineContent& online = onlineContent();
    // Kept in a local variable because the slot found below is used through a pointer, which needs
    // the list to stay alive.
    const std::vector<EditorLevelSlot> slots = editorLevelSlots();
    std::string bytes;
    const EditorLevelSlot* slot = findOwnEditorSlot(online.currentLevel().shortId, slots, bytes);
    // The level was not found among the slots, so the player is returned to the result.
    if (!slot) {
        m_root->setVisible(true);
        return;
    }
    OnlineLevel record;
    record.mappedDeviceLevelId = slot->deviceLevelId;
    record.gameMode = slot->gameMode;
    record.levelId = slot->levelId;
    record.timeOfDay = slot->timeOfDay;
    record.levelName = slot->levelName;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // A slot without a time stamp gets the present time.
    record.timeStamp = slot->timeStamp.empty() ? now : parseDateTime(slot->timeStamp, now);
    record.backgroundLayerChangeCount = slot->backgroundLayerChangeCount;
    record.testPlayCount = slot->testLevelCount;
    record.undoCount = slot->createUndoCount;
    record.autoThumbnails = slot->autoThumbnails;
    record.published = slot->publishFlags != 0;
    record.shortId = slot->shortId;
    record.localLevelFile = slot->file;
    record.localThumbnailFile = slot->image;
    online.currentLevel() = record;
    // Drops the waiting downloads; a later result screen would otherwise offer its next button for
    // them.
    online.pendingShortIds.clear();
    // The editor opens the slot itself, from its file.
    leaveForEditor(EditorOpening{record, std::nullopt});
}

void LevelResultLayer::leaveForEditor(EditorOpening opening) {
    // The level goes with the change of screen; without it the editor would start on a new level and
    // the played one would be lost.
    ResultDestination to;
    to.kind = SceneKind::Editor;
    // Moved, since the opening may carry the level's whole data.
    to.editorOpening = std::move(opening);
    go(to);
}

void LevelResultLayer::openLevelAsCopy() {
    if (!communityLevel()) {
        m_root->setVisible(true);
        return;
    }
    OnlineContent& online = onlineContent();
    ByteBuffer data = online.levelData();
    // Playing has read from this data, so it is rewound for the editor to start at the beginning.
    data.setCursor(0);
    OnlineLevel copy = online.currentLevel();
    // The new name is worked out from the present one and the names in the editor's slots.
    copy.levelName = copyLevelName(copy.levelName, editorLevelSlots());
    // From here the copy loses what ties it to the published level: ids, addresses, author,
    // ratings and play count. With an empty short id, isOwnEditorLevel() does not take it for the
    // original.
    copy.levelId = 0;
    copy.serviceLevelId.clear();
    copy.shortId.clear();
    copy.dataUrl.clear();
    copy.thumbnailUrl.clear();
    copy.timestampText.clear();
    copy.authorName.clear();
    copy.fbUserId.clear();
    // Negative stands for no rating, as 0 is a valid one.
    copy.funFactor = -1.0f;
    copy.difficultyFactor = -1.0f;
    copy.playedCount = 0;
    online.currentLevel() = copy;
    online.pendingShortIds.clear();
    // The data goes along, because a copy has no file of its own yet; the player's own slot is
    // opened without it.
    leaveForEditor(EditorOpening{copy, std::move(data)});
}
