/*
 * Checks that a label, its background and its text survive being saved, and that damaged text is
 * refused. Some tests go the whole way, from a world with markers through LevelFile::save into a
 * new world; others call writeRecord and readRecord directly on single labels. The direct way
 * skips the common record a level reads first, so where the position matters the test sets the
 * placement itself before reading.
 */
#include "game/elements/scenery/LabelObject.h"

#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"

#include "engine/scene/primitives/PrimitiveNode.h"
#include "engine/scene/text/LabelTTF.h"
#include "game/elements/scenery/BlackFiller.h"
#include "game/world/core/LevelFile.h"
#include "tests/game/elements/scenery/SceneryTestWorld.h"

namespace {

class LabelObjectTest : public SceneryTestWorld {
protected:
    void SetUp() override {
        SceneryTestWorld::SetUp();
        // The base fixture registers the scenery classes; a level read back here also holds
        // markers, which the object factory must be able to make. SceneryData clears the creators
        // at the end.
        q::registerMarkerClasses();
    }

    // The markers every level has, then the object.
    void addToLevel(q::GameObject* object) {
        for (q::GameObject* marker : std::initializer_list<q::GameObject*>{
                 new q::LevelBorderMarker(World::instance()), new q::Checkpoint(World::instance()),
                 new q::Checkpoint(World::instance()), new q::EndPoint(World::instance()),
                 new q::LevelBorderMarker(World::instance())}) {
            world->addObject(marker, true, true);
        }
        world->addObject(object, true, true);
    }

    // Saves the world's level objects and reads them into a new world.
    void saveAndReload() {
        ByteBuffer bytes;
        // A failed ASSERT leaves this helper but not the test that called it, so callers still
        // check that onlyLabel() is not null.
        ASSERT_EQ(LevelFile::save(*world, world->m_levelObjects, bytes, false), 0);
        // Replaces the world that was saved. Pointers to its objects, such as the label a test has
        // just added, must not be used after this; what the reload needs is in bytes.
        makeWorld(0);
        ByteBuffer reading(bytes.data(), bytes.size());
        ASSERT_EQ(world->m_level->load(reading, false), 0);
    }

    q::LabelObject* onlyLabel() {
        // Null for no label and also for several, so an object read twice shows up as a failure.
        // The cast rests on m_labels holding nothing but labels.
        return world->m_labels.size() == 1 ? static_cast<q::LabelObject*>(world->m_labels.front()) : nullptr;
    }

    // A LABE version 1 record whose text announces `length` bytes and holds `text`.
    static ByteBuffer recordWithText(int32_t length, const std::string& text) {
        // This label only lends its background, whose common record and own record stand before
        // the text.
        q::LabelObject label(World::instance());
        ByteBuffer bytes;
        bytes.appendByte(5);
        label.background()->writeCommon(bytes);
        bytes.appendByte(9);
        label.background()->writeRecord(bytes, {});
        // The length is written apart from the text so that the two can disagree. The fields after
        // the text, from the font size to the option byte, are left to the caller.
        bytes.appendInt(length);
        bytes.appendBytes(reinterpret_cast<const uint8_t*>(text.data()),
                          reinterpret_cast<const uint8_t*>(text.data() + text.size()));
        return bytes;
    }
};

TEST_F(LabelObjectTest, ALevelKeepsTheLabelWithItsBackground) {
    auto* label = new q::LabelObject(World::instance(), q::Position{5.0f, 3.0f, 0.0f}, 0);
    label->background()->setColorId1(1);
    label->background()->setCustomBlend(true, 0x0302, 0x0303);
    label->resizeBy(64.0f, 32.0f);
    label->setFontSize(2.0f);
    label->setColorId(1);
    label->setTextOpacity(0.5f);
    label->setText("HELLO THERE");
    addToLevel(label);
    saveAndReload();

    q::LabelObject* read = onlyLabel();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(), "HELLO THERE");
    EXPECT_FLOAT_EQ(read->fontSize(), 2.0f);
    EXPECT_EQ(read->colorId(), 1);
    EXPECT_FLOAT_EQ(read->textOpacity(), 0.5f);
    EXPECT_EQ(read->position(), (q::Position{5.0f, 3.0f, 0.0f}));
    q::BlackFiller* background = read->background();
    EXPECT_FLOAT_EQ(background->width(), 6.0f);
    EXPECT_FLOAT_EQ(background->height(), 5.0f);
    EXPECT_EQ(background->colorId1(), 1);
    EXPECT_TRUE(background->customBlend());
    EXPECT_FALSE(background->inFront());
    // The background is written inside the label's record; as a level object of its own it would
    // be saved a second time.
    EXPECT_FALSE(background->isLevelObject());
    EXPECT_EQ(background->owner(), read);
    EXPECT_TRUE(background->isStandalone()) << "a label's background draws on its own";
    EXPECT_EQ(background->position(), read->position());
    ASSERT_NE(read->textLabel(), nullptr);
    EXPECT_EQ(read->textLabel()->getParent(), background->shapeNode());
    // Entry 1 of the label colours in the fixture's tools.xml.
    EXPECT_EQ(read->textLabel()->getColor(), (engine::Color3B{10, 20, 30}));
    // 0.5 * 255 = 127.5, cut down to 127.
    EXPECT_EQ(read->textLabel()->getOpacity(), 127);
    // The text is centred on the background: half of 6 m at 64 points a metre is 192 points.
    EXPECT_FLOAT_EQ(read->textLabel()->getPositionX(), 6.0f * 0.5f * 64.0f);
}

TEST_F(LabelObjectTest, ANewLabelsRecordReadsBackByteForByte) {
    auto* label = new q::LabelObject(World::instance(), q::Position{5.0f, 3.0f, 0.0f}, 0);
    world->addObject(label, true, false);
    ByteBuffer first;
    ASSERT_EQ(label->writeRecord(first, {}), 0);
    // The label's own common record, which the level reads first, places it.
    q::LabelObject read(World::instance());
    read.setPlacementAll(label->placementPosition(), label->placementAngle(), 1.0f, 1.0f);
    ByteBuffer reading(first.data(), first.size());
    ASSERT_EQ(read.readRecord(1, reading, {}, {}), 0);
    ByteBuffer second;
    ASSERT_EQ(read.writeRecord(second, {}), 0);
    // Comparing the bytes also covers fields that no getter is asked for here.
    EXPECT_EQ(std::vector<uint8_t>(second.data(), second.data() + second.size()),
              std::vector<uint8_t>(first.data(), first.data() + first.size()));
    // A width missing from the record would still give equal bytes both times, so the objects are
    // compared too.
    EXPECT_FLOAT_EQ(read.background()->width(), label->background()->width());
}

TEST_F(LabelObjectTest, ABannedWordIsStoredFilteredWhileTheLabelShowsWhatWasTyped) {
    auto* label = new q::LabelObject(World::instance(), q::Position{5.0f, 3.0f, 0.0f}, 0);
    label->setText("go shitty go");
    addToLevel(label);
    ByteBuffer bytes;
    // Saves by hand instead of through saveAndReload, because the label has to be looked at after
    // the save and before its world is replaced. The filter must work on what is written and leave
    // the live object alone.
    ASSERT_EQ(LevelFile::save(*world, world->m_levelObjects, bytes, false), 0);
    EXPECT_EQ(label->text(), "go shitty go");
    EXPECT_EQ(label->textLabel()->getText(), "go shitty go");

    makeWorld(0);
    ByteBuffer reading(bytes.data(), bytes.size());
    ASSERT_EQ(world->m_level->load(reading, false), 0);
    ASSERT_NE(onlyLabel(), nullptr);
    // Each heart is one character of three UTF-8 bytes. Four of them stand for the four banned
    // letters and "ty" stays, so the text grows from 12 to 20 bytes: a stored length has to be
    // taken after filtering.
    EXPECT_EQ(onlyLabel()->text(), "go \xE2\x99\xA5\xE2\x99\xA5\xE2\x99\xA5\xE2\x99\xA5ty go");
}

TEST_F(LabelObjectTest, FontSizeEightRendersAtSixty) {
    q::LabelObject label(World::instance(), q::Position{}, 0);
    EXPECT_EQ(label.text(), "SAMPLE TEXT");
    label.setFontSize(8.0f);
    ASSERT_NE(label.textLabel(), nullptr);
    // Asks the text node, not the label: the label's own size of 8 is on another scale than the
    // size the text is drawn at.
    EXPECT_FLOAT_EQ(label.textLabel()->getFontSize(), 60.0f);
}

TEST_F(LabelObjectTest, VersionZeroPlacesTheBackgroundByTheLabelsOwnRecord) {
    q::LabelObject original(World::instance(), q::Position{}, 0);
    ByteBuffer bytes;
    // Version 0 has no common record of the background before this point, so the bytes hold no
    // place for it.
    bytes.appendByte(9);
    original.background()->writeRecord(bytes, {});
    bytes.appendString("OLD");
    bytes.appendFloat(1.0f);
    bytes.appendInt(0);
    bytes.appendFloat(1.0f);
    bytes.appendByte(0);
    q::LabelObject label(World::instance());
    // Must come before readRecord, which puts the background where the label stands at that
    // moment.
    label.setPlacementAll(q::Position{9.0f, 4.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    ASSERT_EQ(label.readRecord(0, bytes, {}, {}), 0);
    EXPECT_EQ(label.text(), "OLD");
    EXPECT_EQ(label.background()->position(), (q::Position{9.0f, 4.0f, 0.0f}));
    // The node counts in points: 9 m * 64 = 576.
    EXPECT_FLOAT_EQ(label.background()->shapeNode()->getPositionX(), 9.0f * 64.0f);
}

TEST_F(LabelObjectTest, ATextLongerThanTheChunkIsDamaged) {
    struct Case {
        int32_t length;
        const char* text;
        bool damaged;
    } cases[] = {
        {4, "ABCD", true},          // the four fields after the text are missing
        {400, "ABCD", true},        // longer than what is left
        {0x7FFFFFFF, "ABCD", true}, // would be a huge allocation
        {-1, "ABCD", true},
    };
    // Each length gets a fresh label and fresh bytes, so nothing a failed read leaves behind
    // reaches the next case.
    for (const Case& c : cases) {
        q::LabelObject label(World::instance());
        ByteBuffer bytes = recordWithText(c.length, c.text);
        EXPECT_EQ(label.readRecord(1, bytes, {}, {}) != 0, c.damaged) << c.length;
    }
    q::LabelObject label(World::instance());
    // The same four letters as the first case, now with all fields after them, which shows that it
    // was the missing fields that made that read fail.
    ByteBuffer whole = recordWithText(4, "ABCD");
    whole.appendFloat(1.0f);
    whole.appendInt(0);
    whole.appendFloat(1.0f);
    whole.appendByte(3);
    ASSERT_EQ(label.readRecord(1, whole, {}, {}), 0);
    EXPECT_EQ(label.text(), "ABCD");
    EXPECT_EQ(label.labelOption(), 3);
    EXPECT_NE(label.readRecord(2, whole, {}, {}), 0);

    // A font size that is no size never reaches the text renderer.
    for (float size : {-1.0f, NAN, INFINITY}) {
        ByteBuffer bad = recordWithText(4, "ABCD");
        bad.appendFloat(size);
        bad.appendInt(0);
        bad.appendFloat(1.0f);
        bad.appendByte(3);
        q::LabelObject reader(World::instance());
        EXPECT_NE(reader.readRecord(1, bad, {}, {}), 0) << size;
        // The size has to be refused before a text node is made, not after.
        EXPECT_EQ(reader.textLabel(), nullptr);
    }
}

} // namespace
