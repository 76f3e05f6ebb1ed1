/*
 * Drives the start-up sequence from one layer: onEnter puts up the first card, the first update
 * starts an action chain that runs the preload and calls showNextSplash, and that method calls
 * itself again through each incoming item's actions until the last item is up. The layer then
 * holds a retained next scene and sets ready, and update counts the timer until goToNextScene
 * hands over. Two process-wide flags let the chain's start and the graphics loading happen once.
 * Optional steps go through SplashServices, whose empty entries are skipped or replaced by a
 * StandInScene.
 */
#include "app/splash/SplashScene.h"

#include "app/standins/StandInScene.h"
#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/PadFocus.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/nodeactions/ActionInstant.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/TextureCache.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "platform/Clock.h"
#include "services/audio/Ambience.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartRules.h"
#include "services/start/StartState.h"
#include "services/util/GameFiles.h"

namespace {

// Both flags belong to the process and not to a layer, so a new SplashLayer finds them as the last
// one left them.
bool splashFirstFrame = true;
bool timeOfDayApplied = false;

// Passes null through, so the result of a create call can be wrapped directly and tested
// afterwards.
engine::Node* centred(engine::Node* item) {
    if (item) {
        engine::Size size = engine::engineWindowSize();
        item->setAnchorPoint(engine::Point(0.5f, 0.5f));
        item->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
    }
    return item;
}

} // namespace

TimeOfDay currentSplashTimeOfDay() {
    const StartSave& save = startSave();
    SplashProgress progress;
    // Read first: the completed count, the level count and the unlocked stages below are all asked
    // for this pack.
    progress.lastPack = save.lastPack();
    progress.packThreeNew = save.isPackNew(3);
    progress.completedInLastPack = save.completedLevelsInPack(progress.lastPack);
    progress.levelsInLastPack = levelCountInPack(progress.lastPack, false);
    progress.lastTimeOfDay = save.lastTimeOfDay();
    progress.unlockedStagesInLastPack = save.unlockedStages(progress.lastPack);
    return splashTimeOfDay(progress);
}

void resetSplashFlags() {
    splashFirstFrame = true;
    timeOfDayApplied = false;
}

SplashScene* SplashScene::create() {
    return engine::initAndAutorelease(new SplashScene, [](SplashScene* s) { return s->init(); });
}

bool SplashScene::init() {
    if (!Scene::init())
        return false;
    if (SplashLayer* layer = SplashLayer::create())
        addChild(layer);
    return true;
}

SplashLayer* SplashLayer::create() {
    return engine::initAndAutorelease(new SplashLayer, [](SplashLayer* s) { return s->init(); });
}

SplashLayer::~SplashLayer() {
    // Still set only when the layer goes away before goToNextScene, which releases the scene and
    // clears the pointer.
    if (nextScene)
        nextScene->release();
    for (engine::Node* item : m_held)
        item->release();
    engine::SpriteFrameCache::instance()->removeFramesFromFile(kAtlas);
    const std::string texture = plistTextureFileName(kAtlas);
    if (!texture.empty())
        engine::TextureCache::instance()->removeTextureForKey(texture.c_str());
}

bool SplashLayer::init() {
    if (!Layer::init())
        return false;
    engine::setPadInUse();
    // A first value; applyTimeOfDay reads it again just before the graphics that depend on it are
    // loaded.
    timeOfDay = currentSplashTimeOfDay();
    ready = false;
    nextScene = nullptr;
    timer = 0.0f;
    imageIndex = 0;
    setTouchMode(kTouchOneByOne);
    setTouchEnabled(true);
    setKeypadEnabled(true);
    scheduleUpdate();
    return true;
}

void SplashLayer::onEnter() {
    Layer::onEnter();
    if (!images.empty())
        return; // entered again: the items exist
    if (startupEntryTime > 0.0)
        recordStartupStep("splash entered after entry", startupClockMilliseconds() - startupEntryTime);
    // The first frame shows the maker's card alone: it is made from the top of the sheet, down to its
    // own rows, and the whole sheet with the other cards is read after that frame.
    engine::SpriteFrame* makerFrame = nullptr;
    {
        StartupStepTimer timer("splash: its first card");
        makerFrame = engine::SpriteFrameCache::instance()->frameFromSheetTop(kAtlas, "tarnwick.png");
    }
    if (engine::Node* maker = makerFrame ? centred(engine::Sprite::createWithFrame(makerFrame)) : nullptr) {
        addChild(maker);
        // A list of one tells the first update that the rest of the sheet is still to be read.
        images = {maker};
        return;
    }
    loadSheetItems(nullptr);
}

void SplashLayer::loadSheetItems(engine::Node* shownMaker) {
    StartupStepTimer timer("splash: its sheet and items");
    engine::SpriteFrameCache::instance()->addFramesFromFile(kAtlas);
    const std::string texture = plistTextureFileName(kAtlas);
    if (!texture.empty())
        engine::TextureCache::instance()->loadTexture(texture);

    engine::Node* edition = centred(engine::Sprite::createWithFrameName("splash-ostrand.png"));
    engine::Node* title = nullptr;
    // The same test in showNextSplash chooses between main menu and intro, so the PRESENTS text is
    // the last card exactly when the intro follows.
    if (startSave().introSeen()) {
        title = centred(engine::Sprite::createWithFrameName("splash-QUILLOW.png"));
    } else if (engine::LabelBMFont* presents =
                   engine::LabelBMFont::create(localizedText("PRESENTS"), localizedFontFile())) {
        presents->setScale(0.8f);
        title = centred(presents);
    }
    engine::Node* maker =
        shownMaker ? shownMaker : centred(engine::Sprite::createWithFrameName("tarnwick.png"));
    // An item that cannot be made (a frame missing from the atlas) is an empty node, so that the
    // sequence keeps its timing.
    auto orEmpty = [](engine::Node* item) { return item ? item : centred(engine::Node::create()); };
    edition = orEmpty(edition);
    title = orEmpty(title);
    // Neither item has a parent yet, so without the retain an autoreleased node would be gone
    // before its turn. The maker's card needs none: it is a child of the layer until it has faded
    // out.
    for (engine::Node* item : {edition, title}) {
        item->retain();
        m_held.push_back(item);
    }
    // Without a maker's card the title opens the sequence as well as closing it: images is then
    // title, edition, title, still three entries, so showNextSplash counts the same way.
    engine::Node* first = maker ? maker : title;
    if (!shownMaker)
        addChild(first);
    images = {first, edition, title};
}

void SplashLayer::update(float dt) {
    if (splashFirstFrame) {
        splashFirstFrame = false;
        if (startupEntryTime > 0.0) {
            recordStartupStep("first splash frame after entry",
                              startupClockMilliseconds() - startupEntryTime);
            recordStartupStep("first splash frame: main thread's processor time",
                              platform::threadCpuMilliseconds());
        }
        // The layer's first update follows the first frame shown: timing the start as a whole
        // process, the program ends at the next frame.
        if (startupEndsAfterFirstFrame) {
            engine::Director::instance()->end();
            return;
        }
        // Must come before the action below: showNextSplash takes a list of one for a finished
        // sequence and would go straight on to preparing the next scene.
        if (images.size() == 1)
            loadSheetItems(images.front());
        // The preload blocks in the first step, then the first card is held for 1.0 s. The two
        // later items take 1.5 s each (0.25 + 0.25 + 1.0), so ready is set about 4 s after the
        // preload.
        runAction(engine::Sequence::create(
            engine::CallFunc::create(this, static_cast<engine::CallFuncSelector>(&SplashLayer::runPreload)),
            engine::DelayTime::create(1.0f),
            engine::CallFunc::create(this,
                                     static_cast<engine::CallFuncSelector>(&SplashLayer::showNextSplash)),
            nullptr));
        return;
    }
    if (auto* view = dynamic_cast<engine::EGLView*>(engine::engineView()))
        view->setCursorVisible(false);
    if (ready) {
        // The test comes before the addition: with frames of 0.25 s the timer reads 0, 0.25, 0.5,
        // 0.75 and 1.0, and the fifth update goes on.
        if (timer > 0.75f)
            goToNextScene();
        timer += dt;
    }
}

void SplashLayer::runPreload() {
    preloadGameAssets();
}

void SplashLayer::removeFromParentCallback(engine::Node* node) {
    node->removeFromParentWithCleanup(true);
}

void SplashLayer::showNextSplash() {
    // imageIndex names the item on screen. With three items it runs 0, 1, 2; at 2 the test fails
    // and the code after this block prepares the next scene.
    if (imageIndex < static_cast<int32_t>(images.size()) - 1) {
        engine::Node* outgoing = images[static_cast<size_t>(imageIndex)];
        ++imageIndex;
        engine::Node* incoming = images[static_cast<size_t>(imageIndex)];
        outgoing->runAction(engine::Sequence::create(
            engine::FadeOut::create(0.25f),
            engine::CallFuncN::create(
                this, static_cast<engine::CallFuncNSelector>(&SplashLayer::removeFromParentCallback)),
            nullptr));
        // Hidden before it is added, or it would stand at full opacity over the outgoing item
        // during the 0.25 s wait. The cast lets items without an opacity pass.
        if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(incoming))
            rgba->setOpacity(0);
        // The title may still be leaving as the first item when it comes back as the last.
        if (incoming->getParent())
            incoming->removeFromParentWithCleanup(true);
        addChild(incoming);
        // applyTimeOfDay comes after the hold, when neither item is fading, so the time its
        // loading takes does not interrupt an animation.
        incoming->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.25f), engine::FadeIn::create(0.25f), engine::DelayTime::create(1.0f),
            engine::CallFunc::create(this,
                                     static_cast<engine::CallFuncSelector>(&SplashLayer::applyTimeOfDay)),
            engine::CallFunc::create(this,
                                     static_cast<engine::CallFuncSelector>(&SplashLayer::showNextSplash)),
            nullptr));
        return;
    }
    // The last item is up and stays.
    if (SplashServices::preloadLayouts)
        SplashServices::preloadLayouts();
    if (startSave().introSeen()) {
        if (SplashServices::signIn)
            SplashServices::signIn();
        startSave().startCloudSync(false);
        nextScene = SplashServices::makeMainMenu ? SplashServices::makeMainMenu(timeOfDay)
                                                 : StandInScene::create("MainMenuScene", timeOfDay);
    } else {
        nextScene =
            SplashServices::makeIntro ? SplashServices::makeIntro() : StandInScene::create("MenuScene");
    }
    // The scene is not shown yet, so the layer keeps its own reference through the wait.
    if (nextScene)
        nextScene->retain();
    ready = true;
    timer = 0.0f;
}

void SplashLayer::applyTimeOfDay() {
    // The edition's and the title's actions both call this; the second call ends here.
    if (timeOfDayApplied)
        return;
    timeOfDayApplied = true;
    if (SplashServices::loadCommonGraphics)
        SplashServices::loadCommonGraphics();
    // showNextSplash passes this value on to the main menu and goToNextScene to the ambience, so
    // both match the graphics loaded here.
    timeOfDay = currentSplashTimeOfDay();
    if (SplashServices::loadTimeOfDayGraphics)
        SplashServices::loadTimeOfDayGraphics(timeOfDay);
}

void SplashLayer::goToNextScene() {
    if (nextScene) {
        engine::Director::instance()->replaceScene(
            engine::TransitionFade::createWithColor(1.0f, nextScene, engine::Color3B{0, 0, 0}));
        // Looks into the scene, so it has to run before the layer gives up its reference below.
        const bool intro = SplashServices::isIntro ? SplashServices::isIntro(nextScene)
                                                   : standInName(nextScene) == "MenuScene";
        playAmbience(intro ? TimeOfDay::Night : timeOfDay, true);
        // The transition holds the scene by now. Clearing the pointer keeps the destructor from
        // releasing it a second time.
        nextScene->release();
        nextScene = nullptr;
    }
    // Keeps update from coming back here while the layer still runs during the fade.
    ready = false;
}

bool SplashLayer::onTouchBegan(engine::Touch*, void*) {
    // Any value above 0.75 would do; the next update then goes on. Before ready is set a touch is
    // claimed but changes nothing, so the cards cannot be skipped.
    if (ready)
        timer = 2.0f;
    return true;
}

void SplashLayer::onButtonDown(int, engine::PadButton) {
    if (ready)
        timer = 2.0f;
}
