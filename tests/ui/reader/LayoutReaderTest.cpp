/*
 * Feeds whole documents to the reader and checks the tree, the managers and the owner that come
 * out of it. Small byte arrays, edited by hand, cover the header and the error paths, while
 * composed records cover nesting, handlers and embedded documents. Tests of embedding and caching
 * first write files into the temporary data folder and then read them by name. A failed read gives
 * a null root, whereas a problem below the root leaves the rest of the tree standing.
 */
#include "tests/ui/reader/LayoutReaderFixture.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemImage.h"
#include "engine/scene/sprites/Sprite.h"

using namespace engine;
using namespace engine::ui;
using namespace layout_test;

namespace {

using Bytes = std::vector<unsigned char>;

// One string "CCNode", no timelines, no auto-play, a root "CCNode" with nothing in it.
const Bytes kSmallestDocument = {
    0x69, 0x62, 0x63, 0x63, 0x0C, 0x00,                // "ibcc", version 5, not script-controlled
    0x02, 0x00, 0x06, 'C',  'C',  'N',  'o', 'd', 'e', // one string: "CCNode"
    0x01, 0x02,                                        // no timelines; auto-play -1
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, // root: class 0, no member, tracks, properties, children
};

TEST_F(LayoutReaderTest, MinimalDocumentGivesOneNodeManagedByItsOwnManager) {
    Node* root = newReader()->readDocument(kSmallestDocument, owner, Size(100, 50));
    ASSERT_NE(root, nullptr);
    // The exact type is compared, because a dynamic_cast would also accept a subclass of Node.
    EXPECT_EQ(typeid(*root), typeid(Node));
    EXPECT_EQ(root->getChildCount(), 0u);
    LayoutTimelineManager* manager = managerOf(root);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->rootNode(), root);
    EXPECT_EQ(manager->owner(), owner);
    EXPECT_EQ(manager->autoPlayId(), -1);
}

// A wrong version is reported in the log, but wrong leading bytes are refused silently, hence the
// cleared log in between.
TEST_F(LayoutReaderTest, DamagedDocumentsGiveNothing) {
    Bytes version4 = kSmallestDocument;
    version4[4] = 0x14; // unsigned 4
    EXPECT_EQ(newReader()->readDocument(version4, owner, Size()), nullptr);
    EXPECT_TRUE(logContains("WARNING! Incompatible layout file version (file: 4 reader: 5)"));

    logged.clear();
    Bytes magic = kSmallestDocument;
    magic[3] = 'x';
    EXPECT_EQ(newReader()->readDocument(magic, owner, Size()), nullptr);
    EXPECT_TRUE(logged.empty());

    // A child with a property makes the later cuts fall inside nested records as well as in the
    // header and the strings.
    LayoutDocument d = documentWith(
        node("CCNode", {}, {node("CCSprite", {property(kLayoutByte, "opacity", value({}, {9}))})}));
    Bytes bytes = writeLayoutDocument(d);
    // The loop stops one byte short of the full size, since the complete document is readable.
    // With length 0 the span is empty, and that must give null too.
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_EQ(newReader()->readDocument(std::span(bytes.data(), length), owner, Size()), nullptr)
            << length;
}

TEST_F(LayoutReaderTest, PropertyTypeOutsideTheTableFailsTheRead) {
    Bytes bytes = kSmallestDocument;
    // The header takes bytes 0 to 5, the strings 6 to 14, and the timeline count and auto-play id
    // 15 and 16. The root therefore starts at 17, which puts its count of regular properties at
    // 20, its count of extra ones at 21 and its child count at 22. The new property has to go in
    // front of byte 22.
    bytes[20] = 0x02;                                           // one regular property
    bytes.insert(bytes.begin() + 22, {0x70, 0x01, 0x01, 0x00}); // type 28, name "CCNode", platform 0
    EXPECT_EQ(newReader()->readDocument(bytes, owner, Size()), nullptr);
    EXPECT_TRUE(logContains("Unexpected property type: '28'!"));
}

// An unknown class at the root leaves nothing to return, so the read gives null. Further down, the
// skipped record's own child must be consumed with it, or the sprite after it would be misread.
TEST_F(LayoutReaderTest, ClassesWithoutLoaders) {
    EXPECT_EQ(read(documentWith(node("CCUnknown"))), nullptr);
    EXPECT_TRUE(logContains("no corresponding node loader for CCUnknown"));

    // Below the root the record is left out and its siblings are still read.
    Node* root =
        read(documentWith(node("CCNode", {}, {node("CCUnknown", {}, {node("CCNode")}), node("CCSprite")})));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildCount(), 1u);
    EXPECT_NE(dynamic_cast<Sprite*>(child(root, 0)), nullptr);
}

// The 2 stored with the block and the member type 2 both direct the name to the owner. The owner
// resolves "onPress:" but returns null for "nothing:", and activating that second item must simply
// do nothing. One "pressed" in the log covers both outcomes.
TEST_F(LayoutReaderTest, HandlersAndMembersReachTheOwner) {
    LayoutNodeRecord item =
        node("CCMenuItemImage", {property(kLayoutBlock, "block", value({}, {2}, {"onPress:"}))});
    item.memberType = 2;
    item.memberName = "playButton";
    LayoutNodeRecord unresolved =
        node("CCMenuItemImage", {property(kLayoutBlock, "block", value({}, {2}, {"nothing:"}))});
    Node* root = read(documentWith(node("CCNode", {}, {node("CCMenu", {}, {item, unresolved})})));
    ASSERT_NE(root, nullptr);
    auto* first = dynamic_cast<MenuItemImage*>(child(child(root, 0), 0));
    auto* second = dynamic_cast<MenuItemImage*>(child(child(root, 0), 1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(owner->members["playButton"], first);
    first->activate();
    second->activate();
    EXPECT_EQ(log, Log{"pressed"});
}

// "inner.ccbi": a sprite root with tag 5 at (1, 1) that lets others set its "anchorPoint" (an extra
// property of its root), with an auto-play timeline of its own.
LayoutDocument innerDocument() {
    // The tag and position are there to be replaced by those of the embedding file node, so they
    // differ from the values used there.
    LayoutNodeRecord root = node("CCSprite", {property(kLayoutInteger, "tag", value({}, {5})),
                                              property(kLayoutPosition, "position", value({1, 1}, {0}))});
    root.extraProperties.push_back(property(kLayoutPoint, "anchorPoint", value({0.25f, 0.25f})));
    LayoutDocument d = documentWith(root);
    d.timelines.push_back(timeline(0, "inner", 1.0f));
    // Refers to the timeline by its id, the first argument of timeline() above.
    d.autoPlayId = 0;
    return d;
}

// The embedded root replaces the file node in the parent and takes over its position, rotation and
// tag. The visible flag is not carried over: the file node stores 0, yet the sprite stays visible.
// The extra property then changes the anchor point from the embedded 0.25 to 1.
TEST_F(LayoutReaderTest, EmbeddedDocumentTakesThePlaceOfItsFileNode) {
    writeDocument("parts/inner.ccbi", innerDocument());
    LayoutNodeRecord file =
        node("CCBFile", {property(kLayoutPosition, "position", value({30, 40}, {0})),
                         property(kLayoutDegrees, "rotation", value({90})),
                         property(kLayoutInteger, "tag", value({}, {9})),
                         property(kLayoutCheck, "visible", value({}, {0})),
                         property(kLayoutFile, "ccbFile", value({}, {}, {"parts/inner.ccbi"}))});
    file.extraProperties = {property(kLayoutPoint, "anchorPoint", value({1, 1}))};
    // Only the first extra property is checked against the names the embedded document declared;
    // the later ones apply unchecked.
    LayoutNodeRecord undeclared = file;
    undeclared.extraProperties = {property(kLayoutFloatXY, "skew", value({5, 5})),
                                  property(kLayoutPoint, "anchorPoint", value({0, 1}))};
    Node* root = read(documentWith(node("CCNode", {}, {file, undeclared})));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildCount(), 2u);
    auto* embedded = dynamic_cast<Sprite*>(child(root, 0));
    ASSERT_NE(embedded, nullptr);
    EXPECT_TRUE(embedded->getPosition().equals(Point(30, 40)));
    EXPECT_EQ(embedded->getRotation(), 90.0f);
    EXPECT_EQ(embedded->getTag(), 9);
    EXPECT_TRUE(embedded->isVisible());
    EXPECT_TRUE(embedded->getAnchorPoint().equals(Point(1, 1)));
    Node* second = child(root, 1);
    // The embedded document declares only "anchorPoint", so the skew of 5 is dropped and the
    // default 0 remains.
    EXPECT_EQ(second->getSkewX(), 0.0f);
    EXPECT_TRUE(second->getAnchorPoint().equals(Point(0, 1)));

    // An embedded document keeps its own manager, attached to the sprite that replaced the file
    // node. Its auto-play timeline is already running when the outer read returns.
    LayoutTimelineManager* inner = managerOf(embedded);
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner, managerOf(root));
    EXPECT_EQ(inner->rootNode(), embedded);
    ASSERT_NE(inner->runningTimeline(), nullptr);
    EXPECT_EQ(inner->runningTimeline()->name, "inner");
    EXPECT_EQ(managerOf(root)->rootNode(), root);
    EXPECT_EQ(managerOf(second)->rootNode(), second);
}

// A name that yields no document must not fail the outer read. The root is built, and the exact
// type check shows that the file node was left in place instead of being replaced.
TEST_F(LayoutReaderTest, EmbeddedNamesThatCannotBeReadGiveNoDocument) {
    writeDocument(
        "self.ccbi",
        documentWith(node("CCNode", {},
                          {node("CCBFile", {property(kLayoutFile, "ccbFile", value({}, {}, {"self"}))})})));
    tree.write("outside.ccbi", "");
    const std::vector<std::string> names = {"../outside.ccbi", "/etc/passwd", "missing.ccbi"};
    for (const std::string& name : names) {
        Node* root = read(documentWith(node(
            "CCNode", {}, {node("CCBFile", {property(kLayoutFile, "ccbFile", value({}, {}, {name}))})})));
        ASSERT_NE(root, nullptr) << name;
        Node* file = child(root, 0);
        EXPECT_EQ(typeid(*file), typeid(LayoutFile)) << name;
    }
    // A document that embeds itself gets no copy of itself: the file node stays empty.
    Node* self = newReader()->readFile("self", owner, Size(10, 10));
    ASSERT_NE(self, nullptr);
    Node* selfFile = child(self, 0);
    EXPECT_EQ(typeid(*selfFile), typeid(LayoutFile));
}

// Names with and without the extension share one cache entry, and an empty name causes no disk
// read. The cache saves reading the file, not building the tree: two reads give separate nodes
// with separate managers.
TEST_F(LayoutReaderTest, TheCacheReadsAFileOnce) {
    writeDocument("menu-popup.ccbi", documentWith(node("CCNode")));
    preloadLayoutFile("menu-popup");
    EXPECT_EQ(layoutFileDiskReads(), 1u);
    preloadLayoutFile("menu-popup.ccbi");
    preloadLayoutFile("");
    Node* first = newReader()->readFile("menu-popup", owner, Size());
    Node* second = newReader()->readFile("menu-popup.ccbi", owner, Size());
    EXPECT_EQ(layoutFileDiskReads(), 1u);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_NE(managerOf(first), managerOf(second));

    // An unreadable name is cached empty: the second attempt does not look again.
    EXPECT_EQ(newReader()->readFile("absent", owner, Size()), nullptr);
    // The file now exists, but the failed attempt is remembered, so the name still gives null. The
    // count of 2 is the first popup read plus that one failed look.
    writeDocument("absent.ccbi", documentWith(node("CCNode")));
    EXPECT_EQ(newReader()->readFile("absent", owner, Size()), nullptr);
    EXPECT_EQ(layoutFileDiskReads(), 2u);
    EXPECT_EQ(newReader()->readFile("", owner, Size()), nullptr);
}

TEST_F(LayoutReaderTest, NameOperations) {
    EXPECT_EQ(layoutFileName("menu-popup"), "menu-popup.ccbi");
    EXPECT_EQ(layoutFileName("menu-popup.ccbi"), "menu-popup.ccbi");
    // The extension is matched by case, so an upper-case one is treated as part of the name and
    // another is appended.
    EXPECT_EQ(layoutFileName("MENU.CCBI"), "MENU.CCBI.ccbi");
    EXPECT_EQ(LayoutReader::fileNameOf("a/b/c.plist"), "c.plist");
    EXPECT_EQ(LayoutReader::fileNameOf("c.plist"), "c.plist");
    // Only the last dot of the file name counts; the dot in the folder "b.c" must survive.
    EXPECT_EQ(LayoutReader::stripExtension("a/b.c/d.ccbi"), "a/b.c/d");
    EXPECT_EQ(LayoutReader::stripExtension("noext"), "noext");
}

} // namespace
