// The level-creation hub, the editor's level lists and the loader over a prepared user folder: what
// the hub shows for which saved levels, the continue card, continuing a level whose file is gone, the
// lists' order, places and tabs, holding a card for delete mode and the trash, and which level bytes
// the loader hands to the editor.
#include "community/hub/CommunityHubTags.h"
#include "tests/community/CommunityFixture.h"
#include "tests/support/SheetFrames.h"

#include "community/hub/CommunityEditorLayer.h"
#include "community/hub/CommunityEditorLevelList.h"
#include "community/hub/CommunityEditorLoadLayer.h"
#include "editor/menus/EditorHelpMenuLayer.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "game/world/core/World.h"
#include "game/world/sim/GameRegistration.h"
#include "online/content/CommunityProgress.h"
#include "platform/RecordingUrlOpener.h"
#include "play/screens/SceneRouter.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/levels/EditorLevelIndex.h"
#include "services/user/UserFolder.h"
#include "services/util/TextFormat.h"
#include "services/util/XmlText.h"
#include "ui/scroll/ScrollView.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

// Returns the raw bytes of a sample level. The tests write them as the content of well-formed
// saved levels and derive damaged files from them, for instance by cutting them in half.
std::string hubSampleLevel(int32_t id) {
    return packtest::readText(std::string(QUILLOW_SAMPLE_DATA) + "/levels/level" + std::to_string(id) +
                              ".dat");
}

// Creates the parent folders first, because an ofstream opens a file but makes no directories.
// Opening truncates, so writing the same path again replaces the file; that lets a table row
// change a slot that an earlier row wrote. Binary mode keeps level and JPEG bytes unaltered.
void hubWriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string hubDataPath(const std::string& name) {
    return userFilePath(name, userFileInData);
}

// One "level" element of the editor index.
std::string hubSlotElement(int32_t slot, int32_t mode, const std::string& name, const std::string& stamp,
                           const std::string& extra = "") {
    // The slot number goes into both the id and the file name, so slot 3 names editor_save_3.dat,
    // the path writeSlot(3, ...) fills. The texts are inserted unescaped: a name or stamp must
    // hold no quotes or markup. The extra text lands inside the tag and needs its own leading
    // space.
    return "<level device_level_id=\"" + std::to_string(slot) + "\" game_mode=\"" + std::to_string(mode) +
           "\" level_name=\"" + name + "\" time_stamp=\"" + stamp + "\" file=\"editor_save_" +
           std::to_string(slot) + ".dat\"" + extra + "/>";
}

// Sets the time zone for the test's scope.
class HubTimeZone {
public:
    // Changes the environment of the whole process, so an instance has to live in the scope of the
    // code it affects. The destructor puts the former state back even when a failed ASSERT leaves
    // the test early.
    explicit HubTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            // The value is copied because the pointer from getenv may stop being valid once setenv
            // changes the variable.
            m_old = old;
            m_had = true;
        }
        setenv("TZ", zone, 1);
        // The C library keeps its own copy of the zone data; tzset makes it read TZ again after
        // the change.
        tzset();
    }
    ~HubTimeZone() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        // Needed after the restore too, or later local-time conversions could go on with the
        // test's zone.
        tzset();
    }

private:
    std::string m_old;
    // Tells a TZ that was unset from one set to an empty text. The two can mean different zones,
    // so the destructor unsets the variable in the first case.
    bool m_had = false;
};

// Fixture for the hub, list and loader tests. It replaces the step that builds the editor's scene
// with a recorder, so a test can see which level would be opened without leaving the scene it
// looks at. The helpers write levels and their index into the user folder and open the layers over
// it.
class EditorHubTest : public CommunityTest {
protected:
    void SetUp() override {
        CommunityTest::SetUp();
        GameData::instance();
        q::registerGameLibraries();
        // The index is a process-wide instance, so what it read for an earlier test is dropped
        // before this test writes its own folder.
        EditorLevelIndex::instance().forget();
        for (const char* sheet : {"editor/usercontent.plist"})
            addSheetFrames(sheet);
        // The level handed to the editor is kept; the scene change itself is made only where a test
        // follows it.
        EditorHandOver::makeScene = [this](const EditorOpening& opening) -> engine::Scene* {
            // Keeps a copy of the opening, which the tests read after the call has returned. A
            // second hand-over overwrites the first, so tests with several rows reset it between
            // them.
            handed = opening;
            return followHandOver ? SceneRouter::installed().goToEditor(World::instance(), opening, true)
                                  : nullptr;
        };
    }
    // The hook captures this fixture, so it has to go before the fixture does. The tutorial
    // document is shared as well and is emptied while m_tutorialsText, the buffer it was parsed
    // from, still exists.
    void TearDown() override {
        EditorHandOver::makeScene = nullptr;
        EditorLevelIndex::instance().forget();
        editorTutorialsDocument.clear();
        CommunityTest::TearDown();
    }
    // The sample's tutorial list, as the game's data load reads it.
    void useSampleTutorials() {
        // The text is copied into a member as the parser takes a writable character pointer. The
        // buffer thus outlives this call and stays in place until the document is cleared in
        // TearDown.
        const std::string text =
            packtest::readText(std::string(QUILLOW_SAMPLE_DATA) + "/editor_tutorials.xml");
        m_tutorialsText.assign(text.begin(), text.end());
        // The parser gets a pointer without a length, so the terminating zero has to mark the end
        // of the text.
        m_tutorialsText.push_back('\0');
        // A failed ASSERT in a helper leaves the helper alone, not the calling test, which would
        // go on with an unusable tutorial list.
        ASSERT_TRUE(parseXmlText(editorTutorialsDocument, m_tutorialsText.data()));
    }
    // The index with the elements, read afresh on its next use.
    void writeIndex(const std::string& elements) {
        // An empty argument gives an index without levels, which the tests use for a player who
        // has saved nothing. The whole file is replaced, so elements of an earlier call are gone.
        hubWriteFile(hubDataPath("editor_levels.xml"), "<editor_levels>" + elements + "</editor_levels>");
        // Without this, an index already held in memory would go on answering with the old
        // elements.
        EditorLevelIndex::instance().forget();
    }
    // Writes the level's bytes but no index element; a listed slot needs both, and the tests leave
    // one out on purpose.
    void writeSlot(int32_t slot, const std::string& bytes) {
        hubWriteFile(hubDataPath("editor_save_" + std::to_string(slot) + ".dat"), bytes);
    }
    // A 512 x 384 JPEG picture.
    std::string jpegPicture() {
        // Four bytes for each pixel: 512 * 384 * 4 = 786432 bytes, all of the value 200. The width
        // of 512 matters, since tests recognise this picture by its texture's width.
        std::vector<unsigned char> pixels(size_t(512) * 384 * 4, 200);
        auto* image = new engine::Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), int(pixels.size()), 512, 384, 8, false));
        EXPECT_TRUE(image->saveToFile(userTree.path("picture.jpg"), true));
        // The image was made with new and is in no parent's hands, so it is released here; the
        // bytes are then read back from the file it saved.
        image->release();
        return TempTree::read(userTree.path("picture.jpg"));
    }
    // The prepared folder: three single-player slots of different times (slot 2 without its file),
    // one co-op slot and the working level.
    void prepareFolder(bool withWorkingLevel = true) {
        // Slot 2 has the latest stamp of the four but no file, so a list that took it in would
        // show it first. The stamps are not in slot order either: newest first gives slot 3 before
        // slot 1.
        std::string elements = hubSlotElement(1, 0, "OLDEST", "2020-01-02 / 03:04") +
                               hubSlotElement(2, 0, "NO FILE", "2024-01-01 / 00:00") +
                               hubSlotElement(3, 0, "NEWEST", "2023-06-07 / 08:09") +
                               hubSlotElement(4, 2, "TOGETHER", "2022-01-01 / 00:00");
        // The working level is the element with id 0. Its stamp is the oldest possible here, 1970,
        // so a continue card showing it cannot have picked it by time.
        if (withWorkingLevel)
            elements +=
                "<level device_level_id=\"0\" level_name=\"WORKING\" time_stamp=\"1970-01-01 / 00:00\" "
                "file=\"working.dat\" image=\"working.jpg\" short_id=\"ABCDE\"/>";
        writeIndex(elements);
        const std::string level = hubSampleLevel(1);
        // Slot 2 is left out deliberately: its element stays without a file.
        for (int32_t slot : {1, 3, 4})
            writeSlot(slot, level);
        // Written even when the index has no working level. In that case the missing element, not
        // a missing file, is what leaves the hub without a continue card.
        hubWriteFile(hubDataPath("working.dat"), level);
    }
    // Opens the hub without running a frame, so it is still sliding in when this returns. Tests
    // that press its entries run about 30 frames first. The pointer stays usable while the hub is
    // in the scene.
    CommunityEditorLayer* openHub() {
        CommunityEditorLayer* hub = CommunityEditorLayer::create();
        EXPECT_NE(hub, nullptr);
        if (hub)
            scene->addChild(hub);
        return hub;
    }
    // The kind selects the list: 1 for own levels, 2 for official ones, 3 for tutorials. Forty
    // frames let the list be built and come to rest before it is returned. The loader is the
    // list's parent, and tests reach it through getParent().
    CommunityEditorLevelListLayer* openList(int32_t kind) {
        CommunityEditorLoadLayer* loader = CommunityEditorLoadLayer::create(kind, -1);
        EXPECT_NE(loader, nullptr);
        if (!loader)
            return nullptr;
        scene->addChild(loader);
        frames(40);
        return loader->list();
    }
    // A missing node and a hidden one both give false, so a false expectation holds for either.
    // Only the node's own flag is read, not that of its parents.
    static bool visible(engine::Node* root, int32_t tag) {
        engine::Node* node = root ? root->findChildByTag(tag) : nullptr;
        return node && node->isVisible();
    }
    // The middle of the card's own content box, turned into world coordinates, the space in which
    // the touches are given. That holds wherever the strip has placed the card.
    static engine::Point cardCentre(EditorLevelMonitor* card) {
        const engine::Size size = card->getContentSize();
        return card->convertToWorldSpace(engine::Point(size.width * 0.5f, size.height * 0.5f));
    }
    bool levelHandedOver() const { return handed.has_value(); }
    // Empty until a level is handed over. Tests with several rows reset it, as a value left by one
    // row would pass for a hand-over in the next.
    std::optional<EditorOpening> handed;
    // When false the hook returns no scene and the current one stays, so the hub or list can still
    // be examined after the hand-over. When true the router builds the real scene change.
    bool followHandOver = false;

private:
    // Backs editorTutorialsDocument and must not be changed or freed while that document is in
    // use.
    std::vector<char> m_tutorialsText;
};

TEST_F(EditorHubTest, TheHubShowsTheListsAndTheContinueCardByTheSavedLevels) {
    struct Row {
        const char* what;
        bool saved;
        bool working;
        bool myLevels, continueEntry, panel, card;
    };
    // The first-time panel and the own-levels entry exclude each other in these rows, while the
    // continue entry and the card go together and need a working level in addition to saved slots.
    const Row rows[] = {
        {"nothing saved", false, false, false, false, true, false},
        {"saved without a working level", true, false, true, false, false, false},
        {"saved with a working level", true, true, true, true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.saved)
            prepareFolder(row.working);
        else
            writeIndex("");
        CommunityEditorLayer* hub = openHub();
        ASSERT_NE(hub, nullptr);
        ASSERT_NE(hub->menu(), nullptr);
        EXPECT_EQ(visible(hub->menu(), CommunityEditorLayer::kMyLevelsEntry), row.myLevels);
        EXPECT_EQ(visible(hub->menu(), CommunityEditorLayer::kContinueEntry), row.continueEntry);
        EXPECT_EQ(visible(hub->menu(), CommunityEditorLayer::kFirstTimePanel), row.panel);
        EXPECT_EQ(visible(hub->menu(), CommunityEditorLayer::kContinueCard), row.card);
        // The hub is taken out and the pool purged before the next row changes the folder, so two
        // hubs do not stand in the scene at once.
        hub->removeFromParentWithCleanup(true);
        engine::PoolManager::purge();
    }
}

TEST_F(EditorHubTest, DatesReadAndShowAsUtcWhateverTheTimeZone) {
    // New York is five hours behind UTC in winter. A conversion through local time would show
    // second 0 as 1969-12-31 / 19:00, so a slip into local time fails here even on a machine that
    // runs in UTC.
    HubTimeZone zone("America/New_York");
    EXPECT_EQ(editorLevelDateText(0), "1970-01-01 / 00:00");
    // 365 days, 5 hours and 7 minutes are 31554420 seconds. 1970 has no leap day, so 365 days
    // reach exactly the first of January 1971.
    EXPECT_EQ(editorLevelDateText(86400 * 365 + 3600 * 5 + 60 * 7), "1971-01-01 / 05:07");
    // The second argument comes back when the text cannot be read, as the garbage line shows. It
    // is -5 rather than 0 because 0 is the proper answer for this very stamp.
    EXPECT_EQ(editorLevelTimeStamp("1970-01-01 / 00:00", -5), 0);
    // 2020-01-02 begins at 1577923200 in UTC, and 3 hours 4 minutes add 11040. Read as New York
    // time, the result would be 18000 seconds larger.
    EXPECT_EQ(editorLevelTimeStamp("2020-01-02 / 03:04", -5), 1577934240);
    EXPECT_EQ(editorLevelTimeStamp("garbage", -5), -5);
    prepareFolder();
    CommunityEditorLayer* hub = openHub();
    ASSERT_NE(hub, nullptr);
    engine::Node* card = hub->menu()->findChildByTag(CommunityEditorLayer::kContinueCard);
    ASSERT_NE(card, nullptr);
    // The cast gives null for a missing child as well as for one of another type, so a single
    // check covers both.
    auto* date = dynamic_cast<engine::LabelBMFont*>(card->findChildByTag(HubMenuTags::kCardDate));
    ASSERT_NE(date, nullptr);
    // The stamp in the index stands for second 0, a value that must be shown as a date like any
    // other and not be taken for a missing one.
    EXPECT_EQ(date->getText(), "1970-01-01 / 00:00");
    auto* name = dynamic_cast<engine::LabelBMFont*>(card->findChildByTag(HubMenuTags::kCardName));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getText(), "WORKING");
}

TEST_F(EditorHubTest, TheCardShowsThePictureOrTheStaticFrameAndThePublishedMark) {
    struct Row {
        const char* what;
        bool picture;
        bool published;
    };
    const Row rows[] = {{"a picture, published", true, true}, {"no picture, not published", false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        prepareFolder();
        // The user folder lasts through the whole test, so a picture from the previous row has to
        // go. Removing a file that is not there is no error.
        std::filesystem::remove(hubDataPath("working.jpg"));
        if (row.picture)
            hubWriteFile(hubDataPath("working.jpg"), jpegPicture());
        // Clears the published marks, for otherwise the mark set by the first row would still
        // count in the second.
        content->communityProgress() = CommunityProgress();
        // ABCDE is the short_id that prepareFolder gives the working level; the mark on the card
        // depends on this match.
        if (row.published)
            content->communityProgress().markLevelPublished("L1", "ABCDE");
        CommunityEditorLayer* hub = openHub();
        ASSERT_NE(hub, nullptr);
        auto* picture = dynamic_cast<engine::Sprite*>(hub->cardPicture());
        ASSERT_NE(picture, nullptr);
        engine::SpriteFrame* staticFrame =
            engine::SpriteFrameCache::instance()->findFrame("editor/level-static.png");
        ASSERT_NE(staticFrame, nullptr);
        // Compares textures, not frames: a sprite showing a sheet frame uses the sheet's texture,
        // while a picture from a file has its own. The two must be equal exactly when the row has
        // no picture.
        EXPECT_EQ(picture->getTexture() == staticFrame->getTexture(), !row.picture);
        if (row.picture) {
            EXPECT_EQ(picture->getTexture()->getPixelsWide(), 512);
        }
        EXPECT_EQ(hub->publishedIcon() != nullptr, row.published);
        hub->removeFromParentWithCleanup(true);
        engine::PoolManager::purge();
    }
}

TEST_F(EditorHubTest, ContinuingALevelWhoseFileIsGoneShowsTheFailureAndTheHubStays) {
    prepareFolder();
    CommunityEditorLayer* hub = openHub();
    ASSERT_NE(hub, nullptr);
    frames(30);
    // The file goes after the hub has opened, so the hub still has a level to continue and the
    // failure comes up at the press. With the file gone beforehand there would be nothing to
    // continue, as the next test shows.
    std::filesystem::remove(hubDataPath("working.dat"));
    hub->continuePressed();
    frames(30);
    EXPECT_NE(hub->findChildByTag(CommunityEditorLayer::kLoadFailedTag), nullptr);
    EXPECT_EQ(hub->getParent(), scene);
    // An idle animator shows that the menu is at rest after the failure, neither sliding out nor
    // still on its way back.
    EXPECT_EQ(hub->menuAnimationDirection(), engine::ui::MenuAnimator::kIdle);
    EXPECT_FALSE(levelHandedOver());
    EXPECT_EQ(director()->getNextScene(), nullptr);
}

// The player's own slot whose file is damaged opens the editor all the same, as that slot: the editor
// reads the file, its load then fails and offers the slot's backup and restore point. One whose file
// is gone before the hub opens leaves the hub without a level to continue: the press does nothing. No
// popup blames the connection.
TEST_F(EditorHubTest, ContinuingAnOwnSlotWhoseFileIsDamagedOrGoneOpensTheEditorsRecovery) {
    // Both rows start from the same folder, since prepareFolder writes a good slot 3 again before
    // the row damages or removes it.
    const struct Row {
        const char* name;
        bool gone;
    } rows[] = {{"damaged", false}, {"gone", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        prepareFolder(false);
        // Replaces the index just written. The working level here is no file of its own: its
        // element has id 0 but is mapped to slot 3 and names that slot's file.
        writeIndex(hubSlotElement(3, 0, "NEWEST", "2023-06-07 / 08:09") +
                   "<level device_level_id=\"0\" mapped_device_level_id=\"3\" level_name=\"NEWEST\" "
                   "time_stamp=\"2023-06-07 / 08:09\" file=\"editor_save_3.dat\" short_id=\"\"/>");
        const std::string damaged = "not a level";
        if (row.gone)
            std::filesystem::remove(hubDataPath("editor_save_3.dat"));
        else
            writeSlot(3, damaged);
        handed.reset();
        CommunityEditorLayer* hub = openHub();
        ASSERT_NE(hub, nullptr);
        frames(30);
        hub->continuePressed();
        EXPECT_EQ(hub->findChildByTag(CommunityEditorLayer::kLoadFailedTag), nullptr);
        // Fatal on a mismatch, because the checks below read through the optional, which must hold
        // a value there.
        ASSERT_EQ(levelHandedOver(), !row.gone);
        // Nothing was handed over in this row, so it cleans up and leaves before the checks of the
        // opening.
        if (row.gone) {
            hub->removeFromParentWithCleanup(true);
            engine::PoolManager::purge();
            continue;
        }
        // The slot has to survive in both places, the current level and the opening, so that the
        // editor knows whose file it is to read.
        EXPECT_EQ(content->currentLevel().mappedDeviceLevelId, 3);
        EXPECT_EQ(handed->record.mappedDeviceLevelId, 3);
        EXPECT_FALSE(handed->bytes.has_value()) << "the editor reads the slot's file itself";
        hub->removeFromParentWithCleanup(true);
        engine::PoolManager::purge();
    }
}

TEST_F(EditorHubTest, ContinuingTheWorkingLevelHandsItToTheEditor) {
    prepareFolder();
    CommunityEditorLayer* hub = openHub();
    ASSERT_NE(hub, nullptr);
    frames(30);
    hub->continuePressed();
    // The hook returns no scene in this test, so the hub is still there afterwards and can be
    // searched for a failure popup.
    EXPECT_TRUE(levelHandedOver());
    EXPECT_EQ(content->currentLevel().levelName, "WORKING");
    EXPECT_EQ(hub->findChildByTag(CommunityEditorLayer::kLoadFailedTag), nullptr);
}

TEST_F(EditorHubTest, OwnLevelsListTheSlotsWithFilesOfTheTabNewestFirst) {
    prepareFolder();
    struct Row {
        int32_t mode;
        std::vector<std::string> names;
    };
    // Slot 2 is absent from mode 0 although its stamp is the newest, since it has no file. The
    // working level is not listed as a slot either. Mode 1 has no saved level and gives an empty
    // list, not an error.
    const Row rows[] = {{0, {"NEWEST", "OLDEST"}}, {2, {"TOGETHER"}}, {1, {}}};
    for (const Row& row : rows) {
        std::vector<std::unique_ptr<EditorListLevel>> levels = readSavedEditorLevels(gameModeFrom(row.mode));
        // The arguments are passed in reverse, b before a, which turns the oldest-first comparison
        // into newest first. A stable sort keeps levels of equal time in the order they were read.
        std::stable_sort(levels.begin(), levels.end(),
                         [](const auto& a, const auto& b) { return compareLevelsByTimestamp(*b, *a); });
        std::vector<std::string> names;
        for (const auto& level : levels)
            names.push_back(level->record.levelName);
        EXPECT_EQ(names, row.names) << row.mode;
    }
    CommunityEditorLevelListLayer* list = openList(1);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->levels().size(), 2u);
    EXPECT_EQ(list->levels()[0]->record.levelName, "NEWEST");
    // The slot number travels with the level and is not its place in the list: the newest level is
    // first but belongs to slot 3.
    EXPECT_EQ(list->levels()[0]->slot, 3);
    EXPECT_EQ(list->levels()[1]->record.levelName, "OLDEST");
    EXPECT_EQ(list->cards().size(), 2u);
}

TEST_F(EditorHubTest, CardsSitInStaggeredColumnsAndFewAreCentred) {
    const float h = static_cast<float>(kHeight);
    using List = CommunityEditorLevelListLayer;
    // A column holds two cards: 0 and 1 share an x, 2 and 3 stand in the next column. That column
    // sits 12.8 higher, which makes the stagger, and lies one card width plus 16 to the right.
    EXPECT_NEAR(List::cardPosition(2, h).y - List::cardPosition(0, h).y, 12.8f, 1e-3f);
    EXPECT_NEAR(List::cardPosition(3, h).y - List::cardPosition(1, h).y, 12.8f, 1e-3f);
    EXPECT_FLOAT_EQ(List::cardPosition(0, h).x, List::cardPosition(1, h).x);
    EXPECT_FLOAT_EQ(List::cardPosition(2, h).x - List::cardPosition(0, h).x, List::kCardWidth + 16.0f);
    // Two cards make one column, centred in the window, and the strip does not scroll.
    prepareFolder();
    CommunityEditorLevelListLayer* list = openList(1);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->cards().size(), 2u);
    const float x = list->cards()[0]->getPositionX();
    // The tolerance is half a card's width plus 25, so this checks that the column stands around
    // the window's middle, not its exact place.
    EXPECT_NEAR(x, kWidth * 0.5f + 0.0f - 0.0f, List::kCardWidth * 0.5f + 25.0f);
    EXPECT_FALSE(list->scrollView()->isTouchEnabled());
}

TEST_F(EditorHubTest, CardsOutsideTheWindowTakeTheirPicturesOneAFrameAfterTheFirst) {
    std::string elements;
    const std::string level = hubSampleLevel(1);
    const std::string picture = jpegPicture();
    for (int32_t slot = 1; slot <= 16; ++slot) {
        // Gives slot n the n-th of January, padded to two digits: slot 7 gets 2020-01-07. With
        // distinct days the order of the cards is fixed, slot 16 first.
        elements += hubSlotElement(slot, 0, "L" + std::to_string(slot),
                                   "2020-01-" + std::string(slot < 10 ? "0" : "") + std::to_string(slot) +
                                       " / 00:00");
        writeSlot(slot, level);
        hubWriteFile(hubDataPath("editor_save_img_" + std::to_string(slot) + ".jpg"), picture);
    }
    writeIndex(elements);
    // Opened by hand instead of through openList, whose 40 frames would leave no pictures pending
    // to count.
    CommunityEditorLoadLayer* loader = CommunityEditorLoadLayer::create(1, -1);
    ASSERT_NE(loader, nullptr);
    scene->addChild(loader);
    frame(1.0f / 60.0f);
    CommunityEditorLevelListLayer* list = loader->list();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->cards().size(), 16u);
    // The building frame decodes the cards in the window; the frame's step has taken one more.
    int32_t outside = 0;
    int32_t pending = 0;
    for (EditorLevelMonitor* card : list->cards()) {
        // A card counts as inside the window when its left edge, half a width left of its centre,
        // is not past the window's right edge. Partly visible cards thus count as inside and must
        // have their picture already.
        const bool inWindow =
            card->getPositionX() - CommunityEditorLevelListLayer::kCardWidth * 0.5f <= kWidth;
        if (inWindow) {
            EXPECT_FALSE(card->picturePending()) << card->getTag();
        }
        outside += inWindow ? 0 : 1;
        pending += card->picturePending() ? 1 : 0;
    }
    // At least two cards have to lie outside. With a single one the frame's step would have
    // finished it, and the count below would compare zero with zero.
    ASSERT_GT(outside, 1);
    // One picture was taken in the frame that has run: with 8 cards outside, 7 would still wait.
    EXPECT_EQ(pending, outside - 1);
    // At one picture a frame this is one frame more than the remaining cards need.
    frames(outside);
    for (EditorLevelMonitor* card : list->cards()) {
        EXPECT_FALSE(card->picturePending()) << card->getTag();
        ASSERT_NE(card->thumbnail(), nullptr);
        EXPECT_EQ(card->thumbnail()->getTexture()->getPixelsWide(), 512) << card->getTag();
    }
}

TEST_F(EditorHubTest, TutorialPicturesComeFromTheDigitsOfTheirFileNames) {
    // The number is read without its leading zeros, so 0012 gives 12. A name without the
    // extension, or with a letter among the digits, gives an empty frame name instead of a guess
    // from the digits that can be read.
    const std::pair<const char*, const char*> rows[] = {
        {"tutorial0001.dat", "editor/level-thumb-1.png"},
        {"tutorial0012.dat", "editor/level-thumb-12.png"},
        {"tutorial001", ""},
        {"tutorialabcd.dat", ""},
        {"tutorial00x1.dat", ""},
        {"", ""},
    };
    for (const auto& [file, frame] : rows)
        EXPECT_EQ(tutorialThumbnailFrame(file), frame) << file;
}

TEST_F(EditorHubTest, TheTabsSwitchTheGameModeAndOfficialListsSwapTheirSheets) {
    prepareFolder();
    CommunityEditorLevelListLayer* own = openList(1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->currentTab(), 0);
    // Tab numbers equal the game modes: 0 single player, 1 multiplayer, 2 co-op. The switch is
    // animated, so 60 frames pass before the new tab is checked.
    own->showCOOPPressed();
    frames(60);
    EXPECT_EQ(own->currentTab(), 2);
    ASSERT_EQ(own->levels().size(), 1u);
    EXPECT_EQ(own->levels()[0]->record.levelName, "TOGETHER");
    own->showMPPressed();
    frames(60);
    EXPECT_EQ(own->currentTab(), 1);
    EXPECT_TRUE(own->levels().empty());
    // The tab shown already does nothing.
    own->showMPPressed();
    // Two frames are far too few for a slide to finish, so a switch started by mistake would still
    // be running and show up as not idle.
    frames(2);
    EXPECT_EQ(own->menuAnimationDirection(), engine::ui::MenuAnimator::kIdle);

    CommunityEditorLevelListLayer* official = openList(2);
    ASSERT_NE(official, nullptr);
    // The single-player tab needs the pack sheets and the multiplayer tab its own. Both flags are
    // checked after each change of tab, since the set no longer shown has to be dropped as well as
    // the other one loaded.
    EXPECT_TRUE(official->packSheetsLoaded());
    EXPECT_FALSE(official->multiplayerSheetsLoaded());
    official->showMPPressed();
    frames(60);
    EXPECT_EQ(official->currentTab(), 1);
    EXPECT_FALSE(official->packSheetsLoaded());
    EXPECT_TRUE(official->multiplayerSheetsLoaded());
    official->showSPPressed();
    frames(60);
    EXPECT_TRUE(official->packSheetsLoaded());
    EXPECT_FALSE(official->multiplayerSheetsLoaded());
}

TEST_F(EditorHubTest, ALockedOfficialLevelShowsWhereToCompleteItAndOpensNothing) {
    struct Row {
        void (CommunityEditorLevelListLayer::*tab)(engine::Object*);
        int32_t mode;
        const char* key;
    };
    // (The multiplayer levels of the first time of day are open from the start.)
    const Row rows[] = {{&CommunityEditorLevelListLayer::showSPPressed, 0, "COMPLETE_LEVEL_IN_SP"},
                        {&CommunityEditorLevelListLayer::showCOOPPressed, 2, "COMPLETE_LEVEL_IN_COOP"}};
    CommunityEditorLevelListLayer* list = openList(2);
    ASSERT_NE(list, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        // The popup of the previous row carries the same tag and would be found in place of a new
        // one.
        list->removeChildByTagWithCleanup(CommunityEditorLevelListLayer::kPopupTag, true);
        (list->*row.tab)(nullptr);
        frames(60);
        ASSERT_FALSE(list->levels().empty());
        // A fresh save has opened none of them.
        ASSERT_TRUE(list->levels()[0]->locked);
        EXPECT_EQ(numberOf(list->levels()[0]->record.gameMode), row.mode);
        list->selectLevel(0);
        engine::Node* popup = list->findChildByTag(CommunityEditorLevelListLayer::kPopupTag);
        ASSERT_NE(popup, nullptr);
        std::vector<std::string> texts;
        // Gathers the texts found in the popup, so the checks do not depend on how its labels are
        // nested or ordered.
        communitytest::collectTexts(popup, texts);
        EXPECT_NE(std::find(texts.begin(), texts.end(), localizedText("LEVEL_LOCKED")), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), localizedText(row.key)), texts.end());
        EXPECT_FALSE(levelHandedOver());
    }
}

// The sample's tutorials (written by level-make under editor/tutorials/) list by editor_tutorials.xml
// and each reads whole into the editor, its picture frame taken from its file name.
TEST_F(EditorHubTest, EachTutorialOfTheSampleOpensWholeInTheEditor) {
    struct Row {
        const char* name;
        const char* file;
        int32_t timeOfDay;
        const char* frame;
    };
    const Row rows[] = {{"FIRST STEPS", "tutorial0001.dat", 1, "editor/level-thumb-1.png"},
                        {"LINKS", "tutorial0002.dat", 2, "editor/level-thumb-2.png"}};
    // Has to come before the list is opened, as the list is built from the tutorial document.
    useSampleTutorials();
    CommunityEditorLevelListLayer* list = openList(3);
    ASSERT_NE(list, nullptr);
    // Fatal on a mismatch, because the loop uses the row number as an index into the levels.
    ASSERT_EQ(list->levels().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const EditorListLevel& level = *list->levels()[i];
        EXPECT_EQ(level.record.levelName, row.name);
        EXPECT_EQ(numberOf(level.record.timeOfDay), row.timeOfDay);
        EXPECT_EQ(level.levelFile, std::string("editor/tutorials/") + row.file);
        EXPECT_EQ(level.imageFrame, row.frame);
        handed.reset();
        // openList returns the list alone; the loader that opens levels is its parent.
        auto* loader = dynamic_cast<CommunityEditorLoadLayer*>(list->getParent());
        ASSERT_NE(loader, nullptr);
        ASSERT_TRUE(loader->openLevel(&level, false, true));
        const std::string bytes =
            packtest::readText(std::string(QUILLOW_SAMPLE_DATA) + "/editor/tutorials/" + row.file);
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(levelHandedOver());
        ASSERT_TRUE(handed->bytes.has_value());
        // Compares the length with the sample file's: the editor receives the file's full number
        // of bytes, without a cut at a zero byte.
        EXPECT_EQ(handed->bytes->size(), bytes.size());
        EXPECT_EQ(content->currentLevel().levelName, row.name);
        // The level reaches the editor with id -1 and not as a level that exists online.
        EXPECT_EQ(content->currentLevel().levelId, -1);
    }
    // The director heads for the editor's loading scene: start it again.
    restartDirector();
}

TEST_F(EditorHubTest, HoldingACardOpensItOrEntersDeleteModeAndTheTrashDeletesTheSlot) {
    struct Row {
        const char* what;
        int32_t kind;
        int32_t heldFrames;
        bool opens;
        bool deleteMode;
        const char* opened;
    };
    // Only own levels can be deleted: a tutorial held as long opens on release.
    const Row rows[] = {{"held 1.0 s", 1, 61, false, true, ""},
                        {"a tutorial held 1.0 s", 3, 61, true, false, "FIRST STEPS"},
                        {"held 0.9 s", 1, 54, true, false, "NEWEST"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        handed.reset();
        prepareFolder();
        useSampleTutorials();
        CommunityEditorLevelListLayer* list = openList(row.kind);
        ASSERT_NE(list, nullptr);
        // The two counts agree by the choice of data: two single-player slots with files, and two
        // tutorials in the sample.
        ASSERT_EQ(list->cards().size(), 2u);
        // Card 0 is the newest own level, slot 3, or the first tutorial, which is why the file
        // checked after the deletion is editor_save_3.dat.
        EditorLevelMonitor* card = list->cardWithIndex(0);
        ASSERT_NE(card, nullptr);
        // Held across frames, as the touch dispatcher holds it.
        engine::Touch* touch = touchAt(cardCentre(card));
        // Our own reference keeps the touch alive while frames run between its beginning and its
        // end. The later taps need none, as no frame passes between their two calls.
        touch->retain();
        ASSERT_TRUE(list->onTouchBegan(touch, nullptr));
        frames(row.heldFrames);
        list->onTouchEnded(touch, nullptr);
        touch->release();
        EXPECT_EQ(levelHandedOver(), row.opens);
        EXPECT_EQ(list->deleteMode(), row.deleteMode);
        if (row.opens) {
            EXPECT_EQ(content->currentLevel().levelName, row.opened);
            EXPECT_EQ(content->currentLevel().levelId, -1);
            // Without the editor's scene the director is started again.
            restartDirector();
            engine::PoolManager::purge();
            continue;
        }
        // The trash of the newest level deletes its slot: file and element gone, the list rebuilt.
        frames(30);
        ASSERT_NE(card->trash(), nullptr);
        const engine::Size trashSize = card->trash()->getContentSize();
        const engine::Point onTrash = card->trash()->convertToWorldSpace(
            engine::Point(trashSize.width * 0.5f, trashSize.height * 0.5f));
        engine::Touch* tap = touchAt(onTrash);
        ASSERT_TRUE(list->onTouchBegan(tap, nullptr));
        list->onTouchEnded(tap, nullptr);
        EXPECT_FALSE(std::filesystem::exists(hubDataPath("editor_save_3.dat")));
        // Read from disk before another frame runs, so the index must have been saved within the
        // tap itself, along with the removal of the file.
        const std::string index = packtest::readText(hubDataPath("editor_levels.xml"));
        EXPECT_EQ(index.find("NEWEST"), std::string::npos);
        EXPECT_NE(index.find("OLDEST"), std::string::npos);
        // The list is rebuilt in the following frames. The old card may be gone after that, so
        // nothing below uses it.
        frames(2);
        ASSERT_EQ(list->levels().size(), 1u);
        EXPECT_EQ(list->levels()[0]->record.levelName, "OLDEST");
        EXPECT_FALSE(levelHandedOver());
        // A tap outside the cards leaves delete mode.
        engine::Touch* outside = touchAt(engine::Point(5.0f, 5.0f));
        ASSERT_TRUE(list->onTouchBegan(outside, nullptr));
        list->onTouchEnded(outside, nullptr);
        EXPECT_FALSE(list->deleteMode());
        // Removes the loader and the list with it, so the next row can prepare the folder again
        // and open a list of its own.
        list->getParent()->removeFromParentWithCleanup(true);
        engine::PoolManager::purge();
    }
}

TEST_F(EditorHubTest, AFailingDeleteShowsItsErrorCodeAndTheListStays) {
    prepareFolder();
    CommunityEditorLevelListLayer* list = openList(1);
    ASSERT_NE(list, nullptr);
    EditorLevelMonitor* card = list->cardWithIndex(0);
    ASSERT_NE(card, nullptr);
    engine::Touch* touch = touchAt(cardCentre(card));
    touch->retain();
    ASSERT_TRUE(list->onTouchBegan(touch, nullptr));
    frames(61);
    list->onTouchEnded(touch, nullptr);
    touch->release();
    ASSERT_TRUE(list->deleteMode());
    frames(30);
    // The index lost the slot's element meanwhile: the delete answers 6000.
    writeIndex(hubSlotElement(1, 0, "OLDEST", "2020-01-02 / 03:04"));
    const engine::Size trashSize = card->trash()->getContentSize();
    engine::Touch* tap = touchAt(
        card->trash()->convertToWorldSpace(engine::Point(trashSize.width * 0.5f, trashSize.height * 0.5f)));
    ASSERT_TRUE(list->onTouchBegan(tap, nullptr));
    list->onTouchEnded(tap, nullptr);
    engine::Node* popup = list->findChildByTag(CommunityEditorLevelListLayer::kPopupTag);
    ASSERT_NE(popup, nullptr);
    std::vector<std::string> texts;
    communitytest::collectTexts(popup, texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "DELETE LEVEL"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SOMETHING WENT WRONG\nERROR CODE: 6000"), texts.end());
    // The list is not rebuilt after a failure: both cards remain, including the one whose element
    // has gone from the index.
    EXPECT_EQ(list->levels().size(), 2u);
}

TEST_F(EditorHubTest, TheLoaderHandsOnlyWholeLevelsToTheEditor) {
    prepareFolder();
    const std::string level = hubSampleLevel(1);
    const std::filesystem::path folder =
        std::filesystem::path(hubDataPath("editor_levels.xml")).parent_path();
    // A row pairs the list entry given to the loader with the bytes lying in slot 1 at that
    // moment, so the same entry can be tried with a good and a damaged file.
    struct Row {
        const char* what;
        EditorListLevel level;
        bool official;
        std::string slotBytes;
        bool opens;
    };
    EditorListLevel official;
    official.builtIn = true;
    official.levelFile = "levels/level2.dat";
    // A real id, so that the check for -1 after the hand-over shows that the loader replaced it.
    official.record.levelId = 2;
    official.record.levelName = "OFFICIAL";
    // Has a slot but no file name. Slot 1 holds a good level in this row, so the refusal shows
    // that the loader does not work out the file from the slot number.
    EditorListLevel emptyPath;
    emptyPath.slot = 1;
    EditorListLevel own;
    own.slot = 1;
    own.levelFile = "editor_save_1.dat";
    own.record.levelName = "OWN";
    // Keeps the first 16 bytes of a real level and follows them with 400 bytes of 0xAB. The
    // beginning still looks right, so the file has to be refused for its body.
    std::string chunkedGarbage = level.substr(0, 16) + std::string(400, '\xAB');
    const Row rows[] = {
        {"an official level", official, true, level, true},
        {"an own level without a file", emptyPath, false, level, false},
        {"an own level", own, false, level, true},
        {"a truncated slot file", own, false, level.substr(0, level.size() / 2), false},
        {"a chunked file with a garbage body", own, false, chunkedGarbage, false},
    };
    CommunityEditorLoadLayer* loader = CommunityEditorLoadLayer::create(1, -1);
    ASSERT_NE(loader, nullptr);
    scene->addChild(loader);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        writeSlot(1, row.slotBytes);
        handed.reset();
        // Clears what the previous row left, so the name and id checked below were set by this
        // call.
        content->currentLevel() = OnlineLevel();
        std::vector<std::string> before;
        // Takes a snapshot of names and sizes after the slot is written and before the level is
        // opened. It shows files added, removed or resized by the loader; new content of the same
        // length would go unnoticed.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            before.push_back(entry.path().filename().string() + ":" + std::to_string(entry.file_size()));
        EXPECT_EQ(loader->openLevel(&row.level, row.official, false), row.opens);
        EXPECT_EQ(levelHandedOver(), row.opens);
        if (row.opens) {
            EXPECT_EQ(content->currentLevel().levelId, -1);
            EXPECT_EQ(content->currentLevel().levelName, row.level.record.levelName);
        }
        std::vector<std::string> after;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            after.push_back(entry.path().filename().string() + ":" + std::to_string(entry.file_size()));
        // A directory iterator gives its entries in no fixed order, so both snapshots are sorted
        // before they are compared.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(before, after) << "the user folder does not change";
        EXPECT_EQ(loader->getParent(), scene) << "the list stays";
    }
    // No level is a valid argument here and is answered with false, like a level that cannot be
    // read.
    EXPECT_FALSE(loader->openLevel(nullptr, false, false));
}

TEST_F(EditorHubTest, BackFromTheLoaderLeadsToTheHubAndTheBackKeyReachesIt) {
    prepareFolder();
    open(1);
    ASSERT_NE(community, nullptr);
    // Page 4 is the loader. It is reached through the scene's pending page, so that the way back
    // runs through the community scene too.
    community->setPendingPage(4);
    community->showPendingPage();
    auto* loader = dynamic_cast<CommunityEditorLoadLayer*>(community->pageLayer());
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->getTag(), CommunityScene::kLoaderTag);
    ASSERT_NE(loader->list(), nullptr);
    EXPECT_EQ(loader->list()->getTag(), CommunityEditorLoadLayer::kListTag);
    frames(40);
    // Sent to the list, not to the scene: the list has to pass the key on so that the loader gives
    // way to the hub. The 40 frames after it leave time for the slide and the change of page.
    loader->list()->onSystemKey(1);
    frames(40);
    ASSERT_NE(community->pageLayer(), nullptr);
    EXPECT_EQ(community->pageLayer()->getTag(), CommunityScene::kHubTag);
}

TEST_F(EditorHubTest, TheHubsListEntriesSlideItOutForTheLoaderOfTheirKind) {
    prepareFolder();
    open(1);
    ASSERT_NE(community, nullptr);
    struct Row {
        void (CommunityEditorLayer::*press)(engine::Object*);
        int32_t kind;
    };
    const Row rows[] = {{&CommunityEditorLayer::myLevelsPressed, 1},
                        {&CommunityEditorLayer::officialLevelsPressed, 2},
                        {&CommunityEditorLayer::tutorialLevelsPressed, 3}};
    for (const Row& row : rows) {
        // Takes away the loader of the previous row, which has the same tag and would otherwise be
        // found below although the new press had done nothing.
        community->removePageLayers();
        CommunityEditorLayer* hub = CommunityEditorLayer::create();
        ASSERT_NE(hub, nullptr);
        community->addChildWithZAndTag(hub, 1, CommunityScene::kHubTag);
        // The hub has to be at rest before the press; the test of the help entries shows presses
        // during the slide being ignored.
        frames(40);
        (hub->*row.press)(nullptr);
        frames(40);
        auto* loader =
            dynamic_cast<CommunityEditorLoadLayer*>(community->findChildByTag(CommunityScene::kLoaderTag));
        ASSERT_NE(loader, nullptr) << row.kind;
        EXPECT_EQ(community->findChildByTag(CommunityScene::kHubTag), nullptr);
        ASSERT_NE(loader->list(), nullptr);
        EXPECT_EQ(loader->list()->kind(), row.kind);
        engine::PoolManager::purge();
    }
}

// The editor's news as the user folder keeps it (tests/fixtures/editorhub: an item for this platform
// with its picture and an older one for another): the item opens over the hub by itself once, with
// the fixture's picture, and is marked seen; the next visit shows the news button, which opens it again.
TEST_F(EditorHubTest, TheEditorNewsOfTheUserFolderOpensOverTheHubOnce) {
    const std::string fixtures = std::string(QUILLOW_FIXTURES) + "/editorhub/";
    hubWriteFile(userFilePath("ed_news.xml", userFileInData), packtest::readText(fixtures + "ed_news.xml"));
    // The picture belongs in the cache folder while the news text lies in the data folder, so the
    // two paths use different places.
    hubWriteFile(userFilePath("ed_news_item_7.jpg", userFileInCache),
                 packtest::readText(fixtures + "ed_news_item_7.jpg"));
    writeIndex("");
    // The hub reads the news itself, as the feed list does.
    CommunityEditorLayer* hub = openHub();
    ASSERT_NE(hub, nullptr);
    // True without a frame having passed: the picture was already in the cache folder when the hub
    // read the news.
    ASSERT_TRUE(content->isNewsImageReady(CommunityEditorLayer::kNewsFeed));
    EXPECT_NE(hub->newsIcon(), nullptr);
    auto* news = dynamic_cast<CommunityNewsLayer*>(hub->findChildByTag(CommunityEditorLayer::kNewsPopupTag));
    ASSERT_NE(news, nullptr);
    auto* picture = dynamic_cast<engine::Sprite*>(news->picture());
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->getTexture(), nullptr);
    EXPECT_EQ(picture->getTexture()->getPixelsWide(), 400);
    EXPECT_EQ(picture->getTexture()->getPixelsHigh(), 200);
    // Seen marks are kept by item and feed. 7 is the item's number, the same one as in its
    // picture's file name.
    EXPECT_TRUE(content->isNewsSeen(7, CommunityEditorLayer::kNewsFeed));
    hub->removeFromParentWithCleanup(true);
    engine::PoolManager::purge();

    CommunityEditorLayer* again = openHub();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->newsIcon(), nullptr);
    // The button is there but no popup: the seen mark lies in content, which outlives the first
    // hub, and holds back the second opening.
    EXPECT_EQ(again->findChildByTag(CommunityEditorLayer::kNewsPopupTag), nullptr);
    again->newsPressed();
    EXPECT_NE(dynamic_cast<CommunityNewsLayer*>(again->findChildByTag(CommunityEditorLayer::kNewsPopupTag)),
              nullptr);
}

TEST_F(EditorHubTest, TheHubsKeysLeadToTheMainMenuANewLevelOrTheWorkingLevel) {
    struct Row {
        const char* what;
        bool newsOpen;
        std::function<void(CommunityEditorLayer*)> press;
        int32_t target; // the loading scene's target, -1 for none
        bool handedOver;
    };
    // N and L both lead to loading target 2, so the hand-over is what tells them apart: L passes
    // on the working level, N opens the editor without one. With the news open, the back key must
    // not leave the hub.
    const Row rows[] = {
        {"back key", false, [](CommunityEditorLayer* hub) { hub->onSystemKey(1); }, 1, false},
        {"pad button 5", false, [](CommunityEditorLayer* hub) { hub->onButtonDown(0, engine::PadButton::B); },
         1, false},
        {"back key under the news", true, [](CommunityEditorLayer* hub) { hub->onSystemKey(1); }, -1, false},
        {"N", false, [](CommunityEditorLayer* hub) { hub->onKeyDown(0, CommunityEditorLayer::kKeyN); }, 2,
         false},
        {"L", false, [](CommunityEditorLayer* hub) { hub->onKeyDown(0, CommunityEditorLayer::kKeyL); }, 2,
         true},
    };
    // Needed for the L row: with the recording hook alone there would be no next scene whose
    // target could be checked.
    followHandOver = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Drops the scene change started by the previous row, which would otherwise still be
        // waiting as the next scene and be taken for this row's result.
        restartDirector();
        handed.reset();
        prepareFolder();
        CommunityEditorLayer* hub = openHub();
        ASSERT_NE(hub, nullptr);
        frames(30);
        if (row.newsOpen) {
            // An empty node with the popup's tag is enough to stand for the open news, so this row
            // needs no news item or picture.
            engine::Node* news = engine::Node::create();
            hub->addChildWithZAndTag(news, 100000, CommunityEditorLayer::kNewsPopupTag);
        }
        row.press(hub);
        if (row.target >= 0) {
            EXPECT_EQ(nextLoadingKind(), row.target);
        } else {
            EXPECT_EQ(director()->getNextScene(), nullptr);
        }
        EXPECT_EQ(levelHandedOver(), row.handedOver);
        if (row.handedOver) {
            EXPECT_EQ(content->currentLevel().levelName, "WORKING");
        }
    }
    restartDirector();
}

TEST_F(EditorHubTest, HelpVideosAndTheForumOpenOnlyWhileTheHubIsStill) {
    writeIndex("");
    platform::RecordingUrlOpener recorder;
    CommunityEditorLayer* hub = openHub();
    ASSERT_NE(hub, nullptr);
    // Still sliding in.
    hub->helpVideosPressed();
    hub->forumPressed();
    EXPECT_TRUE(recorder.opened.empty());
    frames(30);
    hub->helpVideosPressed();
    hub->forumPressed();
    // Compares the whole record: exactly two addresses in the order of the later presses, so the
    // early ones were neither carried out nor saved up for the end of the slide.
    EXPECT_EQ(recorder.opened, (std::vector<std::string>{kEditorHelpVideosUrl, kEditorForumUrl}));
}

} // namespace
