/*
 * Checks how values stored in a layout document become the state of a built node. A test composes
 * records in memory, and read() writes them to bytes and parses those with a new reader, so writer
 * and reader are exercised together. The expectations look at the resulting node, at the manager
 * kept as its user object, or at the engine lines captured in `logged`. The fixture sets the
 * resolution scale to 2 first, which is why scaled values come out doubled.
 */
#include "tests/ui/reader/LayoutReaderFixture.h"

#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/text/LabelTTF.h"

using namespace engine;
using namespace engine::ui;
using namespace layout_test;

namespace {

using LayoutLoaderTest = LayoutReaderTest;

// The type picks how the stored pair is measured against the container. Type 4 is a percentage:
// 33.3 percent of 1136 is 378.288 and of 640 is 213.12, and whole numbers are expected. Type 2
// measures from the far edges, giving 1136 - 10 and 640 - 20, while types 1 and 3 do so on one
// axis. Type 5 multiplies by the resolution scale.
TEST_F(LayoutLoaderTest, PositionTypes) {
    struct Case {
        float x, y;
        uint32_t type;
        Point expected;
    };
    // In a root container of 1136 x 640, with resolution scale 2.
    const Case cases[] = {
        {50, 50, 4, {568, 320}}, {33.3f, 33.3f, 4, {378, 213}}, {10, 20, 0, {10, 20}},
        {10, 20, 1, {10, 620}},  {10, 20, 2, {1126, 620}},      {10, 20, 3, {1126, 20}},
        {10, 20, 5, {20, 40}},   {10, 20, 7, {0, 0}},
    };
    for (const Case& c : cases) {
        Node* root = read(documentWith(
            node("CCNode", {property(kLayoutPosition, "position", value({c.x, c.y}, {c.type}))})));
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(root->getPosition().equals(c.expected))
            << c.x << "," << c.y << " type " << c.type << " gave " << root->getPosition().x << ","
            << root->getPosition().y;
    }
}

// Type 2 subtracts from the container, 200 - 10 and 100 - 20, and type 5 doubles both numbers.
// Type 6 is not known to the reader: the stored size is used unchanged and a line is logged.
TEST_F(LayoutLoaderTest, SizeTypes) {
    struct Case {
        uint32_t type;
        Size expected;
    };
    // A size of (10, 20) in a container of (200, 100), resolution scale 2.
    const Case cases[] = {{0, {10, 20}}, {1, {20, 20}}, {2, {190, 80}}, {3, {20, 20}},
                          {4, {10, 20}}, {5, {20, 40}}, {6, {10, 20}}};
    for (const Case& c : cases) {
        // Without this, a message from an earlier case would count for the later ones.
        logged.clear();
        Node* root = read(
            documentWith(node("CCNode", {property(kLayoutSize, "contentSize", value({10, 20}, {c.type}))})),
            Size(200, 100));
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(root->getContentSize().equals(c.expected)) << "type " << c.type;
        EXPECT_EQ(logContains("Unknown layout type."), c.type == 6) << "type " << c.type;
    }
}

// The node gets the scaled value, 0.5 * 2 = 1, but the manager keeps the stored 0.5 together with
// its type. Saving the scaled number as the base would double it again wherever the type is
// applied later. The track has no keyframes; its presence is enough here for a base value to
// exist.
TEST_F(LayoutLoaderTest, ScaleLockWithResolutionScale) {
    LayoutNodeRecord record = node("CCNode", {property(kLayoutScaleLock, "scale", value({0.5f, 0.5f}, {1}))});
    LayoutNodeTimelineRecord animated{0, {track("scale", kLayoutScaleLock, {})}};
    record.timelines.push_back(animated);
    Node* root = read(documentWith(record));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getScaleX(), 1.0f);
    EXPECT_EQ(root->getScaleY(), 1.0f);
    LayoutAnimatedValue* base = managerOf(root)->baseValue(root, "scale");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->x, 0.5f);
    EXPECT_EQ(base->y, 0.5f);
    EXPECT_EQ(base->type, 1);
}

TEST_F(LayoutLoaderTest, TagAsIntegerAndAsFloat) {
    Node* byInteger = read(documentWith(node("CCNode", {property(kLayoutInteger, "tag", value({}, {7}))})));
    Node* byFloat = read(documentWith(node("CCNode", {property(kLayoutFloat, "tag", value({7}))})));
    ASSERT_TRUE(byInteger && byFloat);
    EXPECT_EQ(byInteger->getTag(), 7);
    // A float property named "tag" has no effect, so the tag equals that of a newly created node,
    // whatever that default is.
    EXPECT_EQ(byFloat->getTag(), Node::create()->getTag());
}

// The last argument of property() is the platform. Records for platform 2 are read to their end,
// so the tag after them is still found, but the anchor point is not set.
TEST_F(LayoutLoaderTest, OtherPlatformsAreParsedButNotApplied) {
    Node* root =
        read(documentWith(node("CCNode", {property(kLayoutPosition, "position", value({3, 4}, {0}), 2),
                                          property(kLayoutPoint, "anchorPoint", value({1, 1}), 2),
                                          property(kLayoutInteger, "tag", value({}, {8}), 1)})));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->getPosition().equals(Point(3, 4))); // placed by the parse
    EXPECT_FALSE(root->getAnchorPoint().equals(Point(1, 1)));
    EXPECT_EQ(root->getTag(), 8);
}

// The three color numbers have to be consumed even though a plain node does not take them.
// Otherwise the following tag would be read from the wrong place.
TEST_F(LayoutLoaderTest, UnexpectedPropertiesAreLoggedAndSkipped) {
    Node* root = read(documentWith(node("CCNode", {property(kLayoutColor3, "color", value({}, {1, 2, 3})),
                                                   property(kLayoutInteger, "tag", value({}, {2}))})));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(logContains("Unexpected property: 'color'!"));
    EXPECT_EQ(root->getTag(), 2);
}

TEST_F(LayoutLoaderTest, TrueTypeLabelsAlwaysUseTheGamesFont) {
    Node* root = read(
        documentWith(node("CCLabelTTF", {property(kLayoutFontTTF, "fontName", value({}, {}, {"Comic.ttf"})),
                                         property(kLayoutText, "string", value({}, {}, {"PLAY"})),
                                         property(kLayoutFloatScale, "fontSize", value({12}, {1}))})));
    auto* label = dynamic_cast<LabelTTF*>(root);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFontName(), "fonts/American Captain.ttf");
    EXPECT_EQ(label->getText(), "PLAY");
}

TEST_F(LayoutLoaderTest, BitmapFontLabelsAreLocalised) {
    std::filesystem::copy_file(std::string(QUILLOW_FIXTURES) + "/fonts/plain.fnt", tree.path("font.fnt"));
    std::filesystem::copy_file(std::string(QUILLOW_FIXTURES) + "/fonts/plain.png", tree.path("plain.png"));
    // The document's text serves as a key for the first hook, and the second hook's file replaces
    // the stored font name. "other.fnt" is never copied into the data folder, so the label depends
    // on the hook.
    engineHooks().localizedText = [](const std::string& key) { return "<" + key + ">"; };
    engineHooks().localizedFontFile = [] { return std::string("font.fnt"); };
    Node* root = read(documentWith(
        node("CCLabelBMFont", {property(kLayoutFontFile, "fntFile", value({}, {}, {"other.fnt"})),
                               property(kLayoutText, "string", value({}, {}, {"MENU_PLAY"}))})));
    auto* label = dynamic_cast<LabelBMFont*>(root);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFntFile(), "font.fnt");
    EXPECT_EQ(label->getText(), "<MENU_PLAY>");
}

TEST_F(LayoutLoaderTest, SheetInAFolderIsLoadedOncePerReader) {
    copySheet();
    auto sprite = [](const std::string& sheet) {
        return documentWith(node(
            "CCSprite", {property(kLayoutSpriteFrame, "displayFrame", value({}, {}, {sheet, "gem.png"}))}));
    };
    // One reader is kept for two reads because the set of loaded sheets belongs to the reader;
    // read() would make a new one each time.
    LayoutReader* reader = newReader();
    const std::vector<unsigned char> bytes = writeLayoutDocument(sprite("ui/sheet.plist"));
    auto* first = dynamic_cast<Sprite*>(reader->readDocument(bytes, owner, Size()));
    ASSERT_NE(first, nullptr);
    // Frames are cached under the folder of their sheet, so "gem.png" of "ui/sheet.plist" is found
    // as "ui/gem.png".
    SpriteFrame* gem = SpriteFrameCache::instance()->findFrame("ui/gem.png");
    ASSERT_NE(gem, nullptr);
    EXPECT_TRUE(first->isFrameDisplayed(gem));
    EXPECT_EQ(reader->loadedSheets(), std::set<std::string>{"ui/sheet.plist"});

    // The same reader does not load the sheet again once the cache has dropped it; a new one does.
    SpriteFrameCache::instance()->removeFramesFromFile("ui/sheet.plist");
    auto* again = dynamic_cast<Sprite*>(reader->readDocument(bytes, owner, Size()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(SpriteFrameCache::instance()->findFrame("ui/gem.png"), nullptr);
    auto* fresh = dynamic_cast<Sprite*>(newReader()->readDocument(bytes, owner, Size()));
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->isFrameDisplayed(SpriteFrameCache::instance()->findFrame("ui/gem.png")));

    // A sheet outside the data folder is not loaded.
    auto* outside = dynamic_cast<Sprite*>(read(sprite("../sheet.plist")));
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(SpriteFrameCache::instance()->findFrame("../gem.png"), nullptr);
}

} // namespace
