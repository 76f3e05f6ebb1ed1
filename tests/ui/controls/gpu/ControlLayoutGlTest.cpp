#include "tests/support/SceneGlTest.h"

#include "engine/core/base/EngineLog.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelTTF.h"
#include "ui/controls/ControlButton.h"
#include "ui/controls/LayoutControlLoaders.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/reader/LayoutFileCache.h"
#include "ui/reader/LayoutLoaderRegistry.h"
#include "ui/reader/LayoutReader.h"
#include "ui/reader/LayoutSelectorResolver.h"

using namespace engine;
using namespace engine::ui;

namespace {

// The document's owner: resolves "onPlay:" and notes the events it gets.
class PlayOwner : public Object, public LayoutSelectorResolver {
public:
    MenuSelector resolveMenuItemSelector(Object*, const std::string&) override { return nullptr; }
    LayoutControlSelector resolveControlSelector(Object*, const std::string& name) override {
        return name == "onPlay:" ? static_cast<LayoutControlSelector>(&PlayOwner::onPlay) : nullptr;
    }
    void onPlay(Object*, uint32_t event) { events.push_back(event); }
    std::vector<uint32_t> events;
};

// The sample data's control layout: a nine-slice panel and a button with a title, a colour, a font
// and a background for each of its three states, drawn into a 240 × 160 framebuffer.
class ControlLayoutGlTest : public SceneGlTest {
protected:
    void SetUp() override {
        SceneGlTest::SetUp();
        if (HasFatalFailure())
            return;
        FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_DATA "/"});
        LayoutReader::resolutionScale = 1.0f;
        registerControlLoaders(LayoutLoaderRegistry::shared());
        setEngineLogSink([this](const char* line) { logged.emplace_back(line); });
    }
    void TearDown() override {
        setEngineLogSink(nullptr);
        SceneGlTest::TearDown();
        clearLayoutFileCache();
        SpriteFrameCache::destroyInstance();
    }

    Node* load() {
        auto* reader = new LayoutReader(LayoutLoaderRegistry::shared());
        Node* root = reader->readFile("controls-demo.ccbi", &owner, Size(kWidth, kHeight));
        reader->release();
        return root;
    }

    Log logged;
    PlayOwner owner;
};

TEST_F(ControlLayoutGlTest, TheButtonsThreeStatesAndThePanel) {
    Node* root = load();
    ASSERT_NE(root, nullptr);
    // Every record is understood; the panel's "contentSize" and "blendFunc" are dropped silently.
    EXPECT_TRUE(logged.empty()) << (logged.empty() ? std::string() : logged.front());
    auto* panel = dynamic_cast<Scale9Sprite*>(root->findChildByTag(1));
    auto* button = dynamic_cast<ControlButton*>(root->findChildByTag(2));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(button, nullptr);

    // The document's contentSize gives way to its preferred size; margins become cap insets.
    EXPECT_EQ(panel->getContentSize().width, 220);
    EXPECT_EQ(panel->getContentSize().height, 56);
    EXPECT_TRUE(panel->getCapInsets().equals(Rect(16, 16, 128, 64)));

    // "title|3" is the disabled state's (4) title; nothing is filed under 3.
    EXPECT_EQ(button->getTitleForState(ControlStateDisabled)->str(), "LOCKED");
    EXPECT_EQ(button->getTitleDispatchTable()->objectForIntKey(3), nullptr);
    EXPECT_EQ(button->getTitleTTFForState(ControlStateHighlighted), "fonts/American Captain.ttf");
    EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(ControlStateDisabled), 14.0f);
    EXPECT_EQ(button->getTitleColorForState(ControlStateHighlighted), (Color3B{255, 240, 120}));
    EXPECT_EQ(button->getBackgroundSprite()->getContentSize().width, 120);
    EXPECT_EQ(button->getBackgroundSprite()->getContentSize().height, 32); // 28 and the margins
    // "ccControl" gave the owner's handler the button's touch-up-inside.
    button->sendActionsForControlEvents(ControlEventTouchDown | ControlEventTouchUpInside);
    EXPECT_EQ(owner.events, (std::vector<uint32_t>{32}));

    Scene* scene = Scene::create();
    scene->addChild(root);
    director()->runWithScene(scene);
    frame();
    EXPECT_TRUE(golden::matchesGolden("controls_demo_normal", picture()));

    button->setHighlighted(true);
    frame(0);
    frame(0.1f); // the zoom to 1.1 has ended
    EXPECT_EQ(button->getCurrentTitle()->str(), "GO!");
    EXPECT_TRUE(golden::matchesGolden("controls_demo_highlighted", picture()));

    button->setHighlighted(false);
    button->setEnabled(false);
    frame(0);
    frame(0.1f);
    EXPECT_EQ(button->getCurrentTitle()->str(), "LOCKED");
    EXPECT_TRUE(golden::matchesGolden("controls_demo_disabled", picture()));
}

} // namespace
