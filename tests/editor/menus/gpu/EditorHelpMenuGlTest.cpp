// The editor menu's help panel over a stand-in menu in a running editor scene: the hint, the web
// pages, the tutorial's restart and the way out.
#include "tests/editor/model/gpu/EditorSceneFixture.h"
#include "tests/support/GoldenImage.h"

#include "editor/menus/EditorHelpMenuLayer.h"
#include "editor/model/EditorTutorialState.h"
#include "editor/popups/EditorSubMenuHost.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/text/LabelBMFont.h"
#include "platform/UrlOpener.h"
#include "services/gamedata/GameDocuments.h"
#include "services/user/UserFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Stands in for the real editor menu as the panel's parent. It only counts how often the panel
// hands control back through resumeFromSubMenu, so a test can tell "returned to the menu" (1) from
// "went on to something else" (0).
class HelpMenuHost : public engine::Layer, public EditorSubMenuHost {
public:
    static HelpMenuHost* create() {
        auto* layer = new HelpMenuHost;
        layer->init();
        layer->autorelease();
        return layer;
    }
    void resumeFromSubMenu() override { ++resumed; }
    int resumed = 0;
};

// rapidxml parses in place: the text stays while the document is in use.
std::string tipsText;
// Replaces the global tips document. The assignment overwrites the buffer that the old nodes point
// into, so the document has to be cleared and parsed again before anything reads it. The parser
// also writes string terminators into its input, which is why it works on this copy and not on the
// caller's const text.
void parseTips(const std::string& text) {
    tipsText = text;
    tipsDocument.clear();
    tipsDocument.parse<0>(tipsText.data());
}

class EditorHelpMenuGlTest : public EditorSceneFixture {
public:
    EditorHelpMenuGlTest() : EditorSceneFixture(640, 360) {}

    void SetUp() override {
        EditorSceneFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so the failure is
        // checked here before the scene is used.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_NE(start(true), nullptr);
        host = HelpMenuHost::create();
        scene->addChildWithZ(host, 50);
        // The recorder holds a pointer to this fixture, so TearDown has to clear it before the
        // fixture is destroyed.
        platform::UrlOpener::setRecorder([this](const std::string& url) { opened.push_back(url); });
    }
    void TearDown() override {
        platform::UrlOpener::setRecorder(nullptr);
        // The tips document is global and outlives the fixture. shippedTips is filled only by
        // useTips, so a test that replaced the tips gets the sample ones put back here for the
        // tests after it, and the others skip the parse.
        if (!shippedTips.empty()) {
            parseTips(shippedTips);
        }
        EditorSceneFixture::TearDown();
    }
    EditorHelpMenuLayer* openPanel() {
        EditorHelpMenuLayer* panel = EditorHelpMenuLayer::create();
        if (panel) {
            host->addChildWithZAndTag(panel, EditorHelpMenuLayer::kMenuZ, EditorHelpMenuLayer::kMenuTag);
        }
        return panel;
    }
    // Swaps the tips for one test. The first call reads the sample file before replacing anything,
    // which gives TearDown the text to restore; later calls in the same test keep that copy.
    void useTips(const std::string& text) {
        if (shippedTips.empty()) {
            std::ifstream file(std::string(QUILLOW_SAMPLE_DATA) + "/tips.xml", std::ios::binary);
            shippedTips.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        parseTips(text);
    }
    static std::string settingsFile() { return userFilePath("editor_settings.xml", userFileInData); }

    HelpMenuHost* host = nullptr;
    std::vector<std::string> opened;
    std::string shippedTips;
};

TEST_F(EditorHelpMenuGlTest, TheRestartButtonIsGreyAndInertOnlyWhileTheTutorialHasJustStarted) {
    EditorTutorialState* tutorial = controller->tutorial();
    ASSERT_NE(tutorial, nullptr);
    ASSERT_EQ(tutorial->step(), 0) << "a level opened straight away has not started the tutorial";
    // One tutorial object moves forward through the loop, so the steps must ascend: 0 is the
    // untouched state, start() gives 1 and advanceTo() the rest. Steps 2 and 3 sit on either side
    // of the border where the button becomes usable again.
    for (int32_t step : {0, 1, 2, 3, 13}) {
        SCOPED_TRACE(step);
        if (step == 1) {
            tutorial->start();
        } else if (step > 1) {
            tutorial->advanceTo(step);
        }
        ASSERT_EQ(tutorial->step(), step);
        const bool grey = step == 1 || step == 2;
        // The panel is built after the step has changed, so the checks below read the state a
        // panel opens with, not one it updates to.
        EditorHelpMenuLayer* panel = openPanel();
        ASSERT_NE(panel, nullptr);
        engine::Node* restart = panel->button(EditorHelpMenuLayer::kRestartButtonTag);
        ASSERT_NE(restart, nullptr);
        auto* label =
            dynamic_cast<engine::LabelBMFont*>(restart->findChildByTag(EditorHelpMenuLayer::kButtonLabelTag));
        auto* item = dynamic_cast<engine::MenuItem*>(
            restart->findChildByTag(EditorHelpMenuLayer::kButtonMenuTag)->findChildByTag(0));
        ASSERT_NE(label, nullptr);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->isEnabled(), !grey);
        EXPECT_EQ(label->getColor().r == 88 && label->getColor().g == 88 && label->getColor().b == 88, grey);
        panel->removeFromParentWithCleanup(true);
    }
}

TEST_F(EditorHelpMenuGlTest, RestartingWritesTheSettingsOnlyForACompletedTutorial) {
    for (bool completed : {false, true}) {
        SCOPED_TRACE(completed);
        settingsSay(false, completed);
        // With the settings file gone beforehand, finding it after the press proves that the
        // restart wrote it.
        std::filesystem::remove(settingsFile());
        controller->tutorial()->start();
        // Step 5 lies past the steps 1 and 2 at which the restart button is disabled.
        controller->tutorial()->advanceTo(5);
        EditorHelpMenuLayer* panel = openPanel();
        ASSERT_NE(panel, nullptr);
        // No frame has run since the panel opened, so the restart is expected to work even during
        // the slide in, unlike the web pages and the way back.
        panel->restartTutorialPressed(nullptr);
        EXPECT_EQ(controller->tutorial()->step(), 1);
        EXPECT_FALSE(controller->tutorialCompleted());
        EXPECT_EQ(std::filesystem::exists(settingsFile()), completed);
        if (completed) {
            std::ifstream file(settingsFile());
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            EXPECT_NE(text.find(R"(<tutorial_completed value="0"/>)"), std::string::npos) << text;
        }
        // Restarted, the button cannot restart again at once.
        auto* item = dynamic_cast<engine::MenuItem*>(panel->button(EditorHelpMenuLayer::kRestartButtonTag)
                                                         ->findChildByTag(EditorHelpMenuLayer::kButtonMenuTag)
                                                         ->findChildByTag(0));
        EXPECT_FALSE(item->isEnabled());
        EXPECT_EQ(panel->getParent(), host) << "the panel stays";
        panel->removeFromParentWithCleanup(true);
    }
}

TEST_F(EditorHelpMenuGlTest, TheHintComesFromTheTipsByTheClock) {
    // The sample tips at a fixed clock.
    clock.now = 5000000000000u;
    EditorHelpMenuLayer* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->hintLabel(), nullptr);
    EXPECT_TRUE(panel->hintLabel()->isVisible());
    EXPECT_EQ(panel->hintLabel()->getText(), localizedText("EDITOR_HINT_CHECKPOINTS"));
    panel->removeFromParentWithCleanup(true);

    struct Row {
        const char* tips;
        const char* key; // "" for no hint
    };
    // Each document has at most one hint, so the clock cannot change the result. A name is used as
    // it stands; without one the key is built from the id (id 2 gives EDITOR_HINT_2), and a
    // missing id counts as 0. Without a hint or its parent element the key is empty.
    const Row rows[] = {
        {R"(<tips><editor_hints><hint id="2" name="EDITOR_HINT_3"/></editor_hints></tips>)", "EDITOR_HINT_3"},
        {R"(<tips><editor_hints><hint id="2"/></editor_hints></tips>)", "EDITOR_HINT_2"},
        {R"(<tips><editor_hints><hint/></editor_hints></tips>)", "EDITOR_HINT_0"},
        {R"(<tips><editor_hints/></tips>)", ""},
        {R"(<tips><hints/></tips>)", ""},
        {R"(<tips/>)", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tips);
        useTips(row.tips);
        // The largest 32-bit seed has to choose an existing entry as well, and with no hints any
        // of these seeds has to give the empty key.
        for (uint32_t seed : {0u, 1u, 4294967295u}) {
            EXPECT_EQ(editorHintKey(seed), row.key);
        }
        EditorHelpMenuLayer* shown = openPanel();
        ASSERT_NE(shown, nullptr);
        // Without a hint the label still exists but is hidden, so hintLabel() can be used in both
        // cases.
        EXPECT_EQ(shown->hintLabel()->isVisible(), *row.key != '\0');
        if (*row.key) {
            EXPECT_EQ(shown->hintLabel()->getText(), localizedText(row.key));
        }
        shown->removeFromParentWithCleanup(true);
    }
}

TEST_F(EditorHelpMenuGlTest, ThePagesOpenOurOwnAddressesOnceThePanelHasSlidIn) {
    EditorHelpMenuLayer* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    // These three calls come before the first frame, while the panel is still sliding in. They
    // must be dropped and not queued: after the slide the panel is still open and no address has
    // been recorded.
    panel->helpVideosPressed(nullptr);
    panel->backPressed(nullptr);
    panel->onSystemKey(1); // the back key
    EXPECT_TRUE(opened.empty()) << "not while the panel slides in";
    EXPECT_EQ(panel->helpAction(), 0);
    run(20);
    EXPECT_EQ(host->findChildByTag(EditorHelpMenuLayer::kMenuTag), panel) << "still open";
    std::filesystem::create_directories("pictures");
    EXPECT_TRUE(golden::writePng("pictures/editor-help-panel.png", golden::readFramebuffer(640, 360)));
    panel->helpVideosPressed(nullptr);
    panel->forumPressed(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{kEditorHelpVideosUrl, kEditorForumUrl}));
    for (const std::string& url : opened) {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(url.rfind("https://", 0), 0u);
        EXPECT_NE(url.find(".quillow.invalid/"), std::string::npos);
    }
    EXPECT_EQ(panel->getParent(), host);
}

TEST_F(EditorHelpMenuGlTest, BackAndTheTutorialLevelsLeaveAtTheEndOfTheSlide) {
    struct Row {
        const char* name;
        void (*press)(EditorHelpMenuLayer*);
        bool listMade;
    };
    // The factory lambda captures nothing, so its counter is static; each row sets it back to
    // zero.
    static int listsMade = 0;
    EditorHelpMenuLayer::levelListFactory = [](int32_t kind, int32_t returnTag) -> engine::Node* {
        EXPECT_EQ(kind, 3);
        EXPECT_EQ(returnTag, 41);
        ++listsMade;
        return engine::Node::create();
    };
    const Row rows[] = {
        {"back", [](EditorHelpMenuLayer* panel) { panel->backPressed(nullptr); }, false},
        {"the back key", [](EditorHelpMenuLayer* panel) { panel->onSystemKey(1); }, false},
        {"tutorial levels", [](EditorHelpMenuLayer* panel) { panel->tutorialLevelsPressed(nullptr); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host->resumed = 0;
        listsMade = 0;
        EditorHelpMenuLayer* panel = openPanel();
        ASSERT_NE(panel, nullptr);
        run(20);
        row.press(panel);
        EXPECT_EQ(host->findChildByTag(EditorHelpMenuLayer::kMenuTag), panel) << "sliding out";
        run(20);
        EXPECT_EQ(host->findChildByTag(EditorHelpMenuLayer::kMenuTag), nullptr);
        // The two ways out exclude each other: going back resumes the host and makes no list,
        // while the tutorial levels put a list into the host and leave it unresumed.
        EXPECT_EQ(host->resumed, row.listMade ? 0 : 1);
        EXPECT_EQ(listsMade, row.listMade ? 1 : 0);
        EXPECT_EQ(host->findChildByTag(EditorHelpMenuLayer::kLevelListTag) != nullptr, row.listMade);
        if (engine::Node* list = host->findChildByTag(EditorHelpMenuLayer::kLevelListTag)) {
            list->removeFromParentWithCleanup(true);
        }
    }
    // The factory is a static member and would otherwise still be set for the tests that follow.
    EditorHelpMenuLayer::levelListFactory = nullptr;
}

TEST_F(EditorHelpMenuGlTest, AHeldButtonGrowsAndShrinksBackWithoutOvershootingAtAnyFrameLength) {
    // The long frames matter most: an easing step that grows with the frame time can jump past its
    // target when a frame lasts 1 or 3 seconds.
    for (const float dt : {1.0f / 60.0f, 0.1f, 0.25f, 1.0f, 3.0f}) {
        SCOPED_TRACE(dt);
        EditorHelpMenuLayer* panel = openPanel();
        ASSERT_NE(panel, nullptr);
        run(20);
        engine::Node* button = panel->button(EditorHelpMenuLayer::kFirstButtonTag);
        ASSERT_NE(button, nullptr);
        auto* item = dynamic_cast<engine::MenuItem*>(
            button->findChildByTag(EditorHelpMenuLayer::kButtonMenuTag)->findChildByTag(0));
        ASSERT_NE(item, nullptr);
        ASSERT_FLOAT_EQ(button->getScale(), 1.0f);
        struct Phase {
            bool held;
            float from;
            float to;
        };
        // The second phase starts from the scale the first one reached, so the order of the two is
        // fixed: 1.0 to 1.2 while held, then 1.2 back to 1.0.
        for (const Phase& phase : {Phase{true, 1.0f, 1.2f}, Phase{false, 1.2f, 1.0f}}) {
            SCOPED_TRACE(phase.held ? "held" : "released");
            if (phase.held)
                item->markSelected();
            else
                item->markUnselected();
            float previous = phase.from;
            for (int frame = 0; frame < 600; ++frame) {
                // The update is called directly, so the panel gets exactly this frame time instead
                // of the scene's.
                panel->update(dt);
                const float scale = button->getScale();
                // Always between where it was and where it goes, and never moving back.
                ASSERT_GE(scale, std::min(phase.from, phase.to) - 1e-5f) << "frame " << frame;
                ASSERT_LE(scale, std::max(phase.from, phase.to) + 1e-5f) << "frame " << frame;
                // The distance to the target may not grow from one frame to the next, which rules
                // out swinging around it even inside the allowed range.
                ASSERT_LE(std::abs(phase.to - scale), std::abs(phase.to - previous) + 1e-6f)
                    << "frame " << frame;
                previous = scale;
            }
            EXPECT_NEAR(button->getScale(), phase.to, 1e-3f);
        }
        panel->removeFromParentWithCleanup(true);
    }
}

} // namespace
