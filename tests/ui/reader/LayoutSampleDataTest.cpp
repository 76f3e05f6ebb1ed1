/*
 * Reads the sample layouts by name and checks the structure that callers rely on: child order,
 * tags, member names and timeline names. The popup test only inspects the built tree, while the
 * demo test also runs it in a scene to follow its timelines, callback and particles.
 */
#include "tests/ui/reader/LayoutReaderFixture.h"

#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemImage.h"
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/text/LabelTTF.h"

using namespace engine;
using namespace engine::ui;

namespace {

// The layouts of the sample data set, compiled at build time, read from its folder.
class LayoutSampleDataTest : public LayoutReaderTest {
protected:
    // The base class points the search path at the temporary folder, so it has to run before the
    // path is replaced here.
    void SetUp() override {
        LayoutReaderTest::SetUp();
        FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_DATA});
    }
    Node* load(const std::string& name) { return newReader()->readFile(name, owner, Size(1136, 640)); }
    // Accepts null, so a missing parent shows up as a failed expectation instead of a null
    // dereference.
    static Node* tagged(Node* node, int32_t tag) { return node ? node->findChildByTag(tag) : nullptr; }
};

TEST_F(LayoutSampleDataTest, PopupLayoutsKeepTheirTagContracts) {
    Node* popup = load("menu-popup.ccbi");
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(dynamic_cast<LabelBMFont*>(tagged(popup, 0)), nullptr);
    EXPECT_NE(dynamic_cast<LabelBMFont*>(tagged(popup, 1)), nullptr);
    // Tags are looked up among the children of one node, so the buttons can reuse 0 and 1 inside
    // themselves.
    for (int32_t button = 2; button <= 4; ++button) {
        Node* node = tagged(popup, button);
        ASSERT_NE(node, nullptr) << button;
        EXPECT_NE(dynamic_cast<LabelBMFont*>(tagged(node, 0)), nullptr) << button;
        EXPECT_NE(tagged(node, 1), nullptr) << button;
    }
    Node* loading = load("loading-popup");
    ASSERT_NE(loading, nullptr);
    EXPECT_NE(dynamic_cast<Sprite*>(tagged(loading, 0)), nullptr);
}

TEST_F(LayoutSampleDataTest, DemoScreenBuildsAndPlays) {
    Node* demo = load("demo");
    ASSERT_NE(demo, nullptr);
    // The message is only evaluated when the check fails, and then `logged` has a first line.
    EXPECT_TRUE(logged.empty()) << logged.front();
    ASSERT_EQ(demo->getChildCount(), 7u);
    EXPECT_NE(dynamic_cast<LabelTTF*>(child(demo, 2)), nullptr);
    EXPECT_EQ(owner->members["star"], child(demo, 3));
    auto* menu = dynamic_cast<Menu*>(child(demo, 4));
    ASSERT_NE(menu, nullptr);
    static_cast<MenuItemImage*>(child(menu, 0))->activate();
    EXPECT_EQ(log, Log{"pressed"});
    LayoutTimelineManager* badge = managerOf(child(demo, 5));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->runningTimeline()->name, "spin");
    EXPECT_NE(dynamic_cast<ParticleSystemQuad*>(child(demo, 6)), nullptr);

    show(demo);
    // 105 frames of 10 ms. The second advance brings the total to 2.1 s, by which time "intro" has
    // ended and "loop" has followed it.
    advance(1.05f);
    EXPECT_EQ(owner->beats, std::vector<Node*>{demo});
    advance(1.05f);
    EXPECT_EQ(managerOf(demo)->runningTimeline()->name, "loop");
    EXPECT_EQ(managerOf(demo)->lastCompletedTimelineName(), "intro");
    auto* particles = static_cast<ParticleSystemQuad*>(child(demo, 6));
    EXPECT_GT(particles->getParticleCount(), 10u);
    EXPECT_NE(particles->getTexture(), nullptr);
}

} // namespace
