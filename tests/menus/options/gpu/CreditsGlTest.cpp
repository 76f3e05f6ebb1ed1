/*
 * Runs the credits screen on a small credits text of its own and checks what it builds, how it
 * scrolls and where it leads. SetUp parses the text into the shared credits document before
 * start() creates the scene, hands it the backdrop's world and makes it the running one. The tests
 * then drive the layer through time, keys or direct calls, and read the result from its children,
 * its position and the loading scene it left for. The scroll speed is static and outlives a scene,
 * so it is set back for each test.
 */
#include "tests/menus/options/gpu/OptionScreensFixture.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemLabel.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/transitions/TransitionScene.h"
#include "menus/options/CreditsLayer.h"
#include "menus/options/CreditsScene.h"
#include "platform/UrlOpener.h"
#include "play/router/LoadingScene.h"
#include "services/gamedata/GameDocuments.h"

namespace {

// Four leading lines, then a title, a linked content, a console-only pair, a plain content with a
// Windows line break, a link that is no https address, a version and an element of another name.
const char kCredits[] =
    "<credits><a>Design</a><b>Art</b><c>Ada</c><d>Bo</d>"
    "<title>LEVELS</title><content link=\"https://example.org/levels\">Level team</content>"
    "<title platform=\"console\">CONSOLE</title><content platform=\"console\">Port</content>"
    "<content>Line one\r\nLine two</content>"
    "<content link=\"javascript:alert(1)\">Not a page</content>"
    "<version>ignored</version><other>never shown</other></credits>";

class CreditsGlTest : public OptionScreensFixture {
protected:
    // A fatal failure in the base SetUp only ends that function, so it is asked for here before
    // anything is built on the fixture.
    void SetUp() override {
        OptionScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The copy takes in the closing zero of the literal, where the parser stops. The parser
        // works in place and its nodes point into this buffer, so m_text must stay untouched while
        // the document is in use.
        m_text.assign(std::begin(kCredits), std::end(kCredits));
        creditsDocument.clear();
        creditsDocument.parse<0>(m_text.data());
        // The recorder holds this fixture's address, which is why TearDown has to take it off
        // again.
        platform::UrlOpener::setRecorder([this](const std::string& url) { opened.push_back(url); });
        CreditsLayer::scroll.velocity = 0.0f;
    }
    void TearDown() override {
        platform::UrlOpener::setRecorder(nullptr);
        OptionScreensFixture::TearDown();
    }

    // The credits scene running with the backdrop's world, as the loading scene hands it over.
    CreditsScene* start(bool finale, int32_t packId = 0) {
        // Set before the scene is made, so that the finale's text can be chosen by the pack.
        world->levelInfo()->setPackId(packId);
        CreditsScene* credits = CreditsScene::create(world, finale);
        EXPECT_NE(credits, nullptr);
        // The world passes to the new scene before the old one is replaced, so it does not go down
        // with its former keeper.
        WorldKeeper::giveWorld(credits, WorldKeeper::takeWorld(scene, world));
        director()->replaceScene(credits);
        // The director changes scenes at a frame, so one has to pass before the credits are
        // running.
        frame();
        // Keeps the fixture's scene equal to the running one; a second start() in the same test
        // takes the world from here.
        scene = credits;
        return credits;
    }
    // The texts of the layer's labels (and of its menus' label items), in child order.
    static std::vector<std::string> texts(CreditsLayer* layer) {
        // A menu is written as "[tag] text" when its first item is a label and as "(button)"
        // otherwise; a sprite becomes "(picture)", and a child of another kind is left out.
        std::vector<std::string> out;
        for (engine::Object* object : *layer->getChildren()) {
            if (auto* label = dynamic_cast<engine::LabelBMFont*>(object)) {
                out.push_back(label->getText());
            } else if (auto* menu = dynamic_cast<engine::Menu*>(object)) {
                auto* item = dynamic_cast<engine::MenuItemLabel*>(menu->getChildren()->objectAtIndex(0));
                if (item)
                    out.push_back("[" + std::to_string(item->getTag()) + "] " +
                                  static_cast<engine::LabelBMFont*>(item->getLabel())->getText());
                else
                    out.push_back("(button)");
            } else if (dynamic_cast<engine::Sprite*>(object)) {
                out.push_back("(picture)");
            }
        }
        return out;
    }
    // The loading scene the screen left for, or null.
    LoadingScene* leftFor() const {
        // Prefers the scene still waiting for its turn, so the answer is the same before and after
        // the director has switched.
        engine::Scene* next =
            director()->getNextScene() ? director()->getNextScene() : director()->getRunningScene();
        auto* fade = dynamic_cast<engine::TransitionScene*>(next);
        // The loading scene is wrapped in a transition; a bare scene, such as the credits still
        // running, gives null.
        return fade ? dynamic_cast<LoadingScene*>(fade->getInScene()) : nullptr;
    }

    std::vector<char> m_text;
    std::vector<std::string> opened;
};

TEST_F(CreditsGlTest, ReadsTheCreditsInTheirOrderAndSkipsWhatIsNotForThisPlatform) {
    CreditsLayer* layer = start(false)->creditsLayer();
    ASSERT_NE(layer, nullptr);
    // The console pair and the unknown element are missing, the Windows line break has become a
    // single one, and the version element shows 1.2.0 in place of its own text. The numbers in
    // brackets are positions in links().
    const std::vector<std::string> expected = {"(picture)",
                                               "Design",
                                               "Art",
                                               "Ada",
                                               "(button)",
                                               "Bo",
                                               "LEVELS",
                                               "[0] Level team",
                                               "Line one\nLine two",
                                               "[1] Not a page",
                                               "1.2.0",
                                               "(picture)"};
    EXPECT_EQ(texts(layer), expected);
    // Links are collected as written, whatever their scheme; the choice is made when one is
    // opened.
    EXPECT_EQ(layer->links(),
              (std::vector<std::string>{"https://example.org/levels", "javascript:alert(1)"}));
    // Top down: every node below the one before it, the leading pairs side by side.
    float previous = 1e9f;
    float previousX = 0.0f;
    for (engine::Object* object : *layer->getChildren()) {
        auto* node = static_cast<engine::Node*>(object);
        const float x = node->getPosition().x;
        // A node at 200 straight after one at -200 is the right half of a pair on the same line,
        // so it is not asked to lie lower.
        if (x == 200.0f && previousX == -200.0f) {
            previousX = x;
            continue;
        }
        // The social button stands 2 points above the line beside it.
        EXPECT_LE(node->getPosition().y, previous + 2.0f);
        previous = node->getPosition().y;
        previousX = x;
    }
    EXPECT_FLOAT_EQ(layer->topPicture()->getPosition().y, 50.0f);
}

TEST_F(CreditsGlTest, LinksOpenOnlyAsHttpsPagesThroughTheOneOpener) {
    CreditsLayer* layer = start(false)->creditsLayer();
    engine::Node* item = engine::Node::create();
    // Tag 0 is the https page, tag 1 the link with another scheme, and tag 7 lies past the end of
    // the two links. Only the first may reach the opener.
    for (int32_t tag : {0, 1, 7}) {
        item->setTag(tag);
        layer->openLink(item);
    }
    // The item still carries tag 7, which shows that this page does not depend on the tag.
    layer->openPersonPage(item);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/levels", CreditsLayer::kPersonPage}));
}

TEST_F(CreditsGlTest, RisesAfterThreeSecondsStopsAtTheEndAndLeavesTwoAndAHalfSecondsLater) {
    CreditsScene* credits = start(false);
    CreditsLayer* layer = credits->creditsLayer();
    const float home = layer->getPosition().y;
    run(3.0f);
    // Exact equality: nothing may move during the first three seconds.
    EXPECT_FLOAT_EQ(layer->getPosition().y, home);
    run(1.0f);
    // Speeding up over the first second: half of full speed on average.
    EXPECT_NEAR(layer->getPosition().y - home, 20.0f, 1.0f);
    // Measured afresh, as this second runs at the full 40 points a second, twice the average of
    // the one before.
    const float before = layer->getPosition().y;
    run(1.0f);
    EXPECT_NEAR(layer->getPosition().y - before, 40.0f, 1.0f);
    // On to the end: the screen leaves once, 2.5 s after the last advancing frame.
    float stoppedAt = -1.0f;
    // The limit of 7200 frames, two minutes of screen time, makes a scroll that never ends fail
    // instead of hanging.
    for (int32_t step = 0; step < 60 * 120 && !layer->leaving(); ++step) {
        run(1.0f / 60.0f);
        if (stoppedAt < 0.0f && layer->getPosition().y + layer->endPosition() > 720.0f)
            stoppedAt = credits->lastScroll();
    }
    ASSERT_TRUE(layer->leaving());
    // The runs above already took 3 + 1 + 1 = 5 seconds. If the end was never reached the value is
    // still -1 and fails here.
    EXPECT_GE(stoppedAt, 5.0f);
    // The tolerance is three frames at 60 a second.
    EXPECT_NEAR(credits->elapsed() - credits->lastScroll(), 2.5f, 0.05f);
    LoadingScene* loading = leftFor();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->targetKind(), SceneKind::MainMenu);
}

TEST_F(CreditsGlTest, KeysScrollByHandButNeverBringTheTopBelowTheMiddle) {
    CreditsScene* credits = start(false);
    CreditsLayer* layer = credits->creditsLayer();
    layer->onButtonDown(0, engine::PadButton::Down);
    // Two seconds end before the automatic rise begins at three, so all the movement so far is the
    // key's. That is also long enough for the speed to settle, at 3.33 × 0.9 = 3.0.
    run(2.0f);
    // Held down the speed settles where 20 d equals 6 v (less the damping of the frame's own push:
    // 20 / 6 × (1 - 6 dt) at 60 frames a second).
    EXPECT_NEAR(CreditsLayer::scroll.velocity, 20.0f / 6.0f * 0.9f, 0.05f);
    EXPECT_GT(layer->getPosition().y, 360.0f + 1000.0f);
    // Released first, or the key would go on pushing against the stick.
    layer->onButtonUp(0, engine::PadButton::Down);
    layer->onAxisMoved(0, 10, 0.0f, -1.0f);
    run(4.0f);
    // Four seconds of the stick would carry the layer past its start; it has to rest exactly at
    // 360, half of the 720 points of height.
    EXPECT_FLOAT_EQ(layer->getPosition().y, 360.0f);
    // The stick keeps its last value until told otherwise, so it is centred before the wheel is
    // tried alone.
    layer->onAxisMoved(0, 10, 0.0f, 0.0f);
    // The wheel pushes as a held key does.
    CreditsLayer::scroll.velocity = 0.0f;
    layer->onScroll(0.0f, 3.0f, 0);
    run(1.0f / 60.0f);
    EXPECT_GT(CreditsLayer::scroll.velocity, 0.0f);
}

TEST_F(CreditsGlTest, BackLeavesAtOnceAndOnlyOnce) {
    CreditsScene* credits = start(false);
    credits->backPressed(credits);
    LoadingScene* first = leftFor();
    ASSERT_NE(first, nullptr);
    // A second way out after the first. The same loading scene must still be pending, not a new
    // one.
    credits->creditsLayer()->onButtonDown(0, engine::PadButton::B);
    EXPECT_EQ(leftFor(), first);
}

TEST_F(CreditsGlTest, TheFinaleNamesThePackAndLeadsToTheLevelPacks) {
    struct Case {
        int32_t pack;
        const char* key;
    };
    for (const Case& c : {Case{0, "YOU_SURVIVED_DAY_I"}, Case{1, "YOU_SURVIVED_DAY_II"},
                          Case{2, "YOU_SURVIVED_DOOMSDAY"}, Case{5, "YOU_SURVIVED_DAYDREAM"}}) {
        // Each round replaces the credits of the round before and takes the world over from them.
        CreditsLayer* layer = start(true, c.pack)->creditsLayer();
        const std::vector<std::string> shown = texts(layer);
        ASSERT_GE(shown.size(), 3u);
        // The finale opens with its text, where the ordinary credits have a picture as their first
        // child.
        EXPECT_EQ(shown[0], localizedText(c.key));
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "(button)"), 0) << "no social button in the finale";
        EXPECT_FLOAT_EQ(layer->topPicture()->getPosition().y, -30.0f);
        if (c.pack == 0) {
            layer->leave();
            LoadingScene* loading = leftFor();
            ASSERT_NE(loading, nullptr);
            EXPECT_EQ(loading->targetKind(), SceneKind::LevelPacks);
            // The index is compared with the save's own answer, not with a fixed number, so it
            // holds for whatever progress the fixture has set.
            EXPECT_EQ(loading->index(), SaveManager::instance().packToShow(false, true));
        }
    }
}

TEST_F(CreditsGlTest, SmokePicture) {
    start(false);
    // Sixty steps of a tenth of a second: past the three seconds of rest and the second of
    // speeding up, with two more at full speed, so the text has risen by about 20 + 80 = 100
    // points.
    run(6.0f, 1.0f / 10.0f);
    // A low bound that tells a drawn screen from an empty one; it does not compare the picture
    // itself.
    EXPECT_GT(inkOfPicture("credits"), 1000);
}

} // namespace
