// The level-creation hub in the whole program, on a screen of 640 × 360 without bloom, from a fresh
// user folder: the main menu's editor button opens the hub with its first-time panel; a click on
// "new level" leads through the wizard into the editor, whose menu's exit card saves the level and
// leaves for the hub, now with the continue card; "my levels" lists the level's card; holding it
// for a second turns on delete mode, and a click on its trash deletes the level from the index on
// disk; Escape goes back to the hub and, once more, to the main menu. A second road opens the official
// levels from the hub, clicks the co-op tab and a card of a level the fresh save has not opened: the card
// is grey and its click shows the locked popup with the co-op text (a golden of the list and one of
// the popup). A third finds the editor news in the user folder over the hub, and a click on its
// picture opens the news item's feed. A fourth starts from an index that is empty (a damaged one)
// beside two slot files: the hub says once, in a popup, that the list was made again; "my levels"
// lists both; a new level made from the hub and left through the
// exit card is saved, and after a restart "my levels" lists all three, while the damaged index is
// kept as a numbered copy.
#include "community/feeds/CommunityLayoutTags.h"
#include "community/hub/CommunityEditorLayer.h"
#include "community/hub/CommunityEditorLevelList.h"
#include "community/hub/CommunityEditorLoadLayer.h"
#include "community/hub/CommunityHubTags.h"
#include "editor/menus/EditorMenuLayer.h"
#include "engine/core/containers/Array.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "menus/community/CommunityNewsLayer.h"
#include "online/content/OnlineContent.h"
#include "online/content/OnlineSession.h"
#include "services/localisation/Localisation.h"
#include "tests/app/gpu/EditorRoadFixture.h"
#include "tests/support/GoldenImage.h"
#include "ui/screens/PopupLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace editor_hub_road {

// Each test writes its road as a list of steps: a name, a condition polled until it holds, and an
// action run once it does. The static helpers look nodes up by tag in the live scene tree at every
// call and give null while a part is absent, so conditions can poll them while scenes come and go.
// Actions store what they see in the test's locals by reference, so those locals must outlive
// runProgram, and the expectations read them after it returns. A road that sticks shows as fewer
// finished steps than were listed.
class EditorHubRoadGlTest : public EditorRoadFixture {
protected:
    EditorHubRoadGlTest() : EditorRoadFixture("editor-hub-") {}

    // Reads the whole file in binary, so the text comes back byte for byte as the program wrote
    // it. A file that can't be opened gives an empty string, because the iterator over the failed
    // stream is at its end from the start.
    std::string readData(const std::string& name) const {
        std::ifstream in(folder / "Quillow" / "data" / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Null while the community scene is not up or has no hub under that tag. Call it again in each
    // step rather than keeping the pointer, since the hub goes when the road moves into the
    // editor.
    static const CommunityEditorLayer* hub() {
        const CommunityScene* scene = community();
        return scene
                   ? dynamic_cast<const CommunityEditorLayer*>(scene->findChildByTag(CommunityScene::kHubTag))
                   : nullptr;
    }
    // A click is aimed at where a node stands at that moment, so the roads wait for the menu to
    // come to rest before they aim at an entry. A true result also means that hub() was not null
    // when the condition was polled.
    static bool hubIdle() {
        const CommunityEditorLayer* shown = hub();
        return shown && shown->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
    }
    // The menu item of one of the hub's entries.
    static const engine::Node* entryItem(int32_t tag) {
        // The item sits three levels down: the entry by its own tag, the menu inside it, then the
        // item inside that menu. A missing level gives null instead of a crash, so the click's
        // result tells whether the entry was found.
        const engine::Node* entry = hub() && hub()->menu() ? hub()->menu()->findChildByTag(tag) : nullptr;
        const engine::Node* entryMenu = entry ? entry->findChildByTag(HubMenuTags::kEntryMenu) : nullptr;
        return entryMenu ? entryMenu->findChildByTag(HubMenuTags::kEntryItem) : nullptr;
    }
    // The list hangs under a loader layer, so it is null both before the loader appears and while
    // the loader has no list yet. A list that is there may still be filling, which is why the
    // steps also ask loaded().
    static const CommunityEditorLevelListLayer* list() {
        const CommunityScene* scene = community();
        auto* loader = scene ? dynamic_cast<const CommunityEditorLoadLayer*>(
                                   scene->findChildByTag(CommunityScene::kLoaderTag))
                             : nullptr;
        return loader ? loader->list() : nullptr;
    }
    // The roads use both answers: a menu at rest before its exit card is clicked, and null to know
    // that editing has begun without the menu over the level.
    static const EditorMenuLayer* editorMenu() {
        const EditorScene* scene = editor();
        return scene ? dynamic_cast<const EditorMenuLayer*>(scene->findChildByTag(EditorScene::kMenuTag))
                     : nullptr;
    }
    // The centre is taken in the node's own space and then carried to the world, so the position
    // of its parents counts. It must be worked out in the step that clicks, not when the list of
    // steps is built.
    static engine::Point middleOf(const engine::Node* node) {
        const engine::Size size = node->getContentSize();
        return programview::toWorld(*node, engine::Point(size.width * 0.5f, size.height * 0.5f));
    }
    // The node's box on the screen, in the screen's pixels (left, top, right, bottom), a pixel wider
    // on each side.
    static std::array<int, 4> screenBox(const engine::Node* node) {
        const engine::Size size = node->getContentSize();
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        // pixel() writes a point as the two numbers xdotool takes, and they are read back here as
        // integers. The node's origin is its lower left corner while screen rows count downwards,
        // so the origin gives left and bottom and the opposite corner gives right and top.
        std::istringstream(pixel(programview::toWorld(*node, engine::Point(0.0f, 0.0f)))) >> left >> bottom;
        std::istringstream(pixel(programview::toWorld(*node, engine::Point(size.width, size.height)))) >>
            right >> top;
        // Taking the smaller and larger value keeps the box in order even if a node is mirrored.
        // Corners at "100 80" and "160 60" give 99, 59, 161, 81.
        return {std::min(left, right) - 1, std::min(top, bottom) - 1, std::max(left, right) + 1,
                std::max(top, bottom) + 1};
    }
    // The picture with the box painted black.
    static golden::Image blackened(golden::Image image, const std::array<int, 4>& box) {
        // The right and bottom edges are exclusive, and the loops are clamped to the picture, so a
        // box partly off the screen writes nothing outside the buffer. A box of four zeros paints
        // nothing, which is what happens when no date label was found. The image is taken by
        // value, so the caller's own picture stays as it was.
        for (int y = std::max(box[1], 0); y < std::min(box[3], image.height); ++y)
            for (int x = std::max(box[0], 0); x < std::min(box[2], image.width); ++x)
                for (int c = 0; c < 3; ++c)
                    image.rgb[(static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                               static_cast<size_t>(x)) *
                                  3 +
                              static_cast<size_t>(c)] = 0;
        return image;
    }
    // The frames from the community's start at which the official list's pictures are taken.
    static constexpr int kListFrame = 400;
    // The 100 frames after the list's picture have to hold the click on the card, the popup's
    // arrival and its half-second wait. Moving either frame number changes where the backdrop
    // stands, so the golden pictures would have to be taken again.
    static constexpr int kPopupFrame = 500;
    // Moves the pointer and presses or releases the left button in one command, so the event lands
    // at the given point. Press and release are separate calls because a hold has to last over
    // many frames. True means that the command ran without error, not that the program has already
    // handled the event.
    static bool mouse(const std::string& action, const engine::Point& at) {
        return std::system(("xdotool mousemove " + pixel(at) + " " + action + " 1").c_str()) == 0;
    }
};

TEST_F(EditorHubRoadGlTest, ANewLevelComesBackAsTheContinueCardAndItsTrashDeletesIt) {
    bool clicked = false;
    bool newClicked = false;
    bool exitClicked = false;
    bool myLevelsClicked = false;
    bool pressed = false;
    bool released = false;
    bool trashClicked = false;
    bool panelFirst = false;
    bool cardAfter = false;
    std::string nameOnCard;
    std::string dateOnCard;
    std::string indexWithLevel;
    std::string indexAfterDelete;
    golden::Image firstPicture;
    golden::Image cardPicture;
    std::array<int, 4> dateBox{};
    std::vector<Step> steps = toPageThree(clicked);
    // Looked at before anything is made, since the first-time panel belongs to a folder without
    // levels. The node alone is not enough: it must also be visible.
    steps.push_back({"hub slid in", [] { return hubIdle(); },
                     [&] {
                         const engine::Node* panel =
                             hub()->menu()->findChildByTag(CommunityEditorLayer::kFirstTimePanel);
                         panelFirst = panel && panel->isVisible();
                     }});
    // Taken straight after the hub comes to rest, with no wait between. A wait added here would
    // let the backdrop level run on and move the picture away from its golden.
    steps.push_back({"first picture", [] { return true; }, [&] { firstPicture = screenshot("hub-first"); }});
    steps.push_back(
        {"click on new level", [] { return true; }, [&] { newClicked = running::click(entryItem(10)); }});
    steps.push_back({"wizard", [] { return editor() && mode() == 3; }, [] {}});
    steps.push_back(wait("faded in", 1.0f));
    // Four presses of Enter walk the wizard through pages 200, 300, 400 and 500, and each press
    // waits for the page before it, so no key is lost in a change of page. No Enter follows page
    // 500: the next step just waits for mode 0, which is editing.
    for (int32_t page = 200; page <= 500; page += 100) {
        tap(steps, "enter", kEnter);
        steps.push_back({"page " + std::to_string(page), [page] { return wizardStep() == page; }, [] {}});
    }
    steps.push_back({"editing", [] { return mode() == 0; }, [] {}});
    steps.push_back(wait("edited", 0.5f));
    tap(steps, "Escape", kEscape);
    steps.push_back(exitCard(exitClicked));
    steps.push_back({"hub again", [] { return hubIdle(); }, [] {}});
    steps.push_back(wait("faded in", 1.0f));
    // Everything about the card is gathered in one step, so that the name, the date, the date's
    // box and the index on disk describe the same moment.
    steps.push_back({"continue card", [] { return true; },
                     [&] {
                         const engine::Node* card =
                             hub()->menu()->findChildByTag(CommunityEditorLayer::kContinueCard);
                         cardAfter = card && card->isVisible();
                         auto* name = dynamic_cast<const engine::LabelBMFont*>(
                             card ? card->findChildByTag(HubMenuTags::kCardName) : nullptr);
                         nameOnCard = name ? name->getText() : "";
                         indexWithLevel = readData("editor_levels.xml");
                         // The date is the clock's: its shape is checked, and the picture is
                         // compared without it.
                         auto* date = dynamic_cast<const engine::LabelBMFont*>(
                             card ? card->findChildByTag(HubMenuTags::kCardDate) : nullptr);
                         dateOnCard = date ? date->getText() : "";
                         if (date)
                             dateBox = screenBox(date);
                     }});
    // The frames as many as when the picture was first taken: the backdrop level runs on.
    steps.push_back(wait("drawn", 0.2f));
    // dateBox is captured by reference and read when this step runs, after the step before has
    // filled it in. Copying it when the list is built would give a box of zeros and leave the
    // clock's text in the picture.
    steps.push_back({"card picture", [] { return true; },
                     [&] { cardPicture = blackened(screenshot("hub-continue"), dateBox); }});
    steps.push_back(
        {"click on my levels", [] { return true; },
         [&] { myLevelsClicked = running::click(entryItem(CommunityEditorLayer::kMyLevelsEntry)); }});
    // Exactly one card is expected, because the folder started empty and one level was made. The
    // animation must be over too, as the press that follows aims at the card's place.
    steps.push_back({"the list",
                     [] {
                         const CommunityEditorLevelListLayer* shown = list();
                         return shown && shown->loaded() && shown->cards().size() == 1 &&
                                shown->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
                     },
                     [] {}});
    steps.push_back(wait("slid in", 1.0f));
    // The button stays down after this step. The next one polls until delete mode is on, so the
    // hold lasts as long as the program needs and not a fixed time; the release comes only after
    // that.
    steps.push_back({"press on the card", [] { return true; },
                     [&] { pressed = mouse("mousedown", middleOf(list()->cards().front())); }});
    steps.push_back({"delete mode", [] { return list() && list()->deleteMode(); }, [] {}});
    steps.push_back({"release", [] { return true; },
                     [&] { released = mouse("mouseup", middleOf(list()->cards().front())); }});
    steps.push_back(wait("trash shown", 1.0f));
    steps.push_back({"click on the trash", [] { return true; },
                     [&] {
                         // The card is fetched from the list again instead of being kept from the
                         // press, and a card without a trash node leaves the flag false.
                         const EditorLevelMonitor* card = list()->cards().front();
                         trashClicked = card->trash() && clickAt(middleOf(card->trash()));
                     }});
    // The index is read in the same frame in which the list is first seen empty, so the program
    // must have written the deletion to disk by the time it shows the empty list.
    steps.push_back({"deleted", [] { return list() && list()->loaded() && list()->levels().empty(); },
                     [&] { indexAfterDelete = readData("editor_levels.xml"); }});
    tap(steps, "escape", kEscape);
    steps.push_back({"hub once more", [] { return hubIdle(); }, [] {}});
    tap(steps, "escape", kEscape);
    steps.push_back({"main menu", [] { return running::menuLayer() != nullptr; }, [] {}});
    // Counted before the steps are moved into runProgram, since the vector can't be relied on for
    // its size afterwards.
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(panelFirst);
    EXPECT_TRUE(newClicked);
    EXPECT_TRUE(exitClicked);
    EXPECT_TRUE(cardAfter);
    EXPECT_FALSE(nameOnCard.empty());
    // The shape is "YYYY-MM-DD / HH:MM": 10 characters for the day, 3 for the separator and 5 for
    // the time, 18 in all. The length is asserted first because substr throws when its start lies
    // past the end of a shorter text.
    ASSERT_EQ(dateOnCard.size(), 18u) << dateOnCard;
    // Picks out only the punctuation: places 4 and 7 are the dashes, 10 to 12 the slash with its
    // spaces and 15 the colon, which join to "-- / :". The digits come from the clock and are left
    // out.
    EXPECT_EQ(dateOnCard.substr(4, 1) + dateOnCard.substr(7, 1) + dateOnCard.substr(10, 3) +
                  dateOnCard.substr(15, 1),
              "-- / :")
        << dateOnCard;
    EXPECT_NE(indexWithLevel.find("level_name=\"" + nameOnCard + "\""), std::string::npos) << indexWithLevel;
    EXPECT_TRUE(myLevelsClicked);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(released);
    EXPECT_TRUE(trashClicked);
    EXPECT_EQ(indexAfterDelete.find("device_level_id=\"1\""), std::string::npos) << indexAfterDelete;
    // A picture keeps a width of 0 when its step was never reached. Stopping here reports that
    // directly instead of comparing an empty picture with the golden.
    ASSERT_GT(firstPicture.width, 0);
    EXPECT_TRUE(golden::matchesGolden("editor-hub-first-time", firstPicture, 8, 0.01));
    ASSERT_GT(cardPicture.width, 0);
    EXPECT_TRUE(golden::matchesGolden("editor-hub-continue", cardPicture, 8, 0.01));
}

// The share of the continue card's picture (its middle, inside its frame) that is not near black, on
// the screen as it is.
double hubRoadLitShare(const golden::Image& screen, const std::array<int, 4>& box) {
    // A fifth is cut from each side, so the middle three fifths in each direction are measured and
    // the card's frame does not count. A box 100 pixels wide is measured over 60.
    const int insetX = (box[2] - box[0]) / 5;
    const int insetY = (box[3] - box[1]) / 5;
    int lit = 0;
    int all = 0;
    for (int y = std::max(box[1] + insetY, 0); y < std::min(box[3] - insetY, screen.height); ++y)
        for (int x = std::max(box[0] + insetX, 0); x < std::min(box[2] - insetX, screen.width); ++x) {
            const size_t at =
                (static_cast<size_t>(y) * static_cast<size_t>(screen.width) + static_cast<size_t>(x)) * 3;
            // The comparison binds tighter than the conditional, so the sum of the three channels
            // is compared with 60 and adds 1 or 0. A pixel of 20, 20, 20 sums to exactly 60 and is
            // dark; 21, 20, 20 is lit.
            lit += screen.rgb[at] + screen.rgb[at + 1] + screen.rgb[at + 2] > 60 ? 1 : 0;
            ++all;
        }
    // A box that lies off the screen or is too small covers no pixels. It then gives 0, which
    // fails the tests' threshold, instead of dividing by zero.
    return all > 0 ? static_cast<double>(lit) / all : 0.0;
}

// The continue card shows the level's picture, not a black one: after a new level is made and left,
// and after that level, continued, is test-played and left again.
TEST_F(EditorHubRoadGlTest, TheContinueCardShowsTheLevelsPictureAfterANewLevelAndAfterATestPlay) {
    bool clicked = false;
    std::vector<double> litShares;
    // Only appends steps; nothing is clicked until the program runs. The click's result is not
    // kept, because a missed click shows anyway: the hub that the next step waits for would never
    // come.
    auto leaveByTheExitCard = [](std::vector<Step>& steps) {
        tap(steps, "Escape", kEscape);
        steps.push_back(
            {"editor menu",
             [] {
                 // Mode 1 is the editor with its menu open. The menu must also have stopped moving
                 // and be taking touches, or the click could fall beside the card or be ignored.
                 const EditorMenuLayer* menu = editorMenu();
                 return mode() == 1 && menu && menu->menuAnimationDirection() == EditorMenuLayer::kIdle &&
                        menu->isTouchEnabled();
             },
             [] {
                 const engine::Node* card = editorMenu()->card(16);
                 const engine::Node* cardMenu =
                     card ? card->findChildByTag(EditorMenuLayer::kCardMenuTag) : nullptr;
                 running::click(cardMenu ? cardMenu->findChildByTag(EditorMenuLayer::kCardItemTag) : nullptr);
             }});
    };
    // The label is captured by value, since the steps run long after this call has returned. It
    // serves both as the start of the step names and as the screenshot's name, so each use needs a
    // label of its own.
    auto measureTheCard = [this, &litShares](std::vector<Step>& steps, const std::string& when) {
        steps.push_back(
            {when + ": the hub with its continue card",
             [] { return hubIdle() && hub()->cardPicture() && hub()->cardPicture()->isVisible(); }, [] {}});
        steps.push_back(wait(when + ": drawn", 0.5f));
        steps.push_back({when + ": the card's picture", [] { return true; },
                         [this, &litShares, when] {
                             // The box is worked out in the same step as the screenshot, while the
                             // card is at rest, so that the two match. The share is stored in
                             // order: index 0 after the new level, index 1 after the test play.
                             litShares.push_back(
                                 hubRoadLitShare(screenshot(when), screenBox(hub()->cardPicture())));
                         }});
    };
    std::vector<Step> steps = toPageThree(clicked);
    newLevel(steps);
    steps.push_back(wait("edited", 0.5f));
    leaveByTheExitCard(steps);
    measureTheCard(steps, "after-a-new-level");
    bool continued = false;
    steps.push_back(continueCard(continued));
    steps.push_back({"editing it again", [] { return editor() && mode() == 0 && !editorMenu(); }, [] {}});
    steps.push_back(wait("settled", 0.5f));
    tap(steps, "T", kKeyT);
    steps.push_back({"test play", [] { return mode() == 2; }, [] {}});
    steps.push_back(wait("playing", 1.0f));
    // Leaving test play takes two presses of Escape: the first opens the pause menu, the second
    // goes back to editing. The second is sent only once the pause menu is found and has had half
    // a second to come in.
    tap(steps, "Escape pauses", kEscape);
    steps.push_back({"pause menu", [] { return editor() && editor()->findChildByTag(TagPauseMenu); }, [] {}});
    steps.push_back(wait("pause menu in", 0.5f));
    tap(steps, "Escape edits", kEscape);
    steps.push_back({"editing after the play", [] { return mode() == 0; }, [] {}});
    steps.push_back(wait("settled", 0.5f));
    leaveByTheExitCard(steps);
    measureTheCard(steps, "after-a-test-play");
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(continued);
    // Asserted before the indexing below, because a road that stopped early leaves fewer than two
    // shares.
    ASSERT_EQ(litShares.size(), 2u);
    EXPECT_GT(litShares[0], 0.5) << "after a new level";
    EXPECT_GT(litShares[1], 0.5) << "after a test play";
}

// A level file opened with "--editor" and left by the editor menu's exit card comes back as the
// continue card under the file's name, with a picture of its own (the index names its picture file)
// rather than the stand-in of a level without one.
TEST_F(EditorHubRoadGlTest, ALevelFileOpenedInTheEditorComesBackUnderItsNameWithItsPicture) {
    // The road works on a copy in its own folder, so the shared fixture file is left alone. The
    // copy's name matters as well: the card is expected to show "harbour", the file name without
    // its ending.
    const std::filesystem::path file = folder / "harbour.dat";
    std::filesystem::copy_file(std::string(QUILLOW_FIXTURES) + "/editor/basic.dat", file);
    std::string nameOnCard;
    std::string index;
    // There is no way through the main menu here: the program is started with "--editor" and the
    // file's path, so the first thing to wait for is the editor itself.
    std::vector<Step> steps{{"editing the file", [] { return editor() && mode() == 0; }, [] {}},
                            wait("settled", 0.5f)};
    bool exitClicked = false;
    tap(steps, "Escape", kEscape);
    steps.push_back(exitCard(exitClicked));
    steps.push_back({"the hub with its continue card",
                     [] { return hubIdle() && hub()->cardPicture() && hub()->cardPicture()->isVisible(); },
                     [&] {
                         engine::Node* card =
                             hub()->menu()->findChildByTag(CommunityEditorLayer::kContinueCard);
                         auto* name = dynamic_cast<engine::LabelBMFont*>(
                             card ? card->findChildByTag(HubMenuTags::kCardName) : nullptr);
                         nameOnCard = name ? name->getText() : "";
                         index = readData("editor_levels.xml");
                     }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true, {"--editor", file.string()}), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(exitClicked);
    EXPECT_EQ(nameOnCard, "harbour");
    EXPECT_NE(index.find("level_name=\"harbour\""), std::string::npos) << index;
    // The leading space makes the search match a whole attribute name and not the tail of a longer
    // one that ends in "image".
    EXPECT_NE(index.find(" image=\""), std::string::npos) << "the level's picture is kept: " << index;
}

// The texts of the labels in a node's tree.
void hubRoadTexts(const engine::Node* node, std::vector<std::string>& out) {
    // Walks the tree depth first and adds a node's own text before those of its children. Texts
    // are appended, so the caller starts with an empty vector, and the node passed in must not be
    // null.
    if (auto* label = dynamic_cast<const engine::LabelBMFont*>(node))
        out.push_back(label->getText());
    const uint32_t count = node->getChildCount();
    // The child array is touched only inside the loop, so a node without children never has its
    // array read.
    for (uint32_t i = 0; i < count; ++i)
        hubRoadTexts(static_cast<const engine::Node*>(node->getChildren()->objectAtIndex(i)), out);
}

TEST_F(EditorHubRoadGlTest, TheCoopTabOfTheOfficialLevelsShowsALockedLevelGreyWithItsPopup) {
    bool clicked = false;
    bool officialClicked = false;
    bool tabClicked = false;
    bool cardClicked = false;
    int32_t kind = 0;
    bool locked = false;
    int32_t mode = -1;
    bool greyProgram = false;
    int32_t opacity = 0;
    // Starts as the opposite of what is expected, as do the other values here, so a step that
    // never ran can't pass for a right answer.
    bool highlighted[3] = {true, false, true};
    std::vector<std::string> popupTexts;
    golden::Image listPicture;
    golden::Image popupPicture;
    // The backdrop level runs on from the community's start, and a click through the X server reaches
    // the program in a frame of its own: the pictures are taken at fixed frames from that start,
    // where the backdrop stands the same in every run.
    int communityFrame = 0;
    int listFrame = 0;
    int popupFrame = 0;
    // The way to the hub is written out here instead of using toPageThree, because the frame in
    // which the community scene first appears must be recorded: both pictures are timed from it.
    std::vector<Step> steps{{"main menu", [] { return running::menuLayer() != nullptr; }, [] {}},
                            wait("slid in", 1.0f),
                            {"click on the editor button", [] { return true; },
                             [&] { clicked = running::click(running::menuLayer()->editorButton()); }},
                            {"community stand-in", [] { return community() != nullptr; },
                             [&] { communityFrame = driver->frames; }},
                            wait("faded in", 1.0f)};
    steps.push_back({"hub slid in", [] { return hubIdle(); }, [] {}});
    steps.push_back({"click on official levels", [] { return true; },
                     [&] { officialClicked = running::click(entryItem(20)); }});
    steps.push_back({"the list",
                     [] {
                         const CommunityEditorLevelListLayer* shown = list();
                         return shown && shown->loaded() && shown->tabMenu() &&
                                shown->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
                     },
                     [&] { kind = list()->kind(); }});
    steps.push_back(wait("slid in", 1.0f));
    steps.push_back(
        {"click on the co-op tab", [] { return true; },
         [&] {
             // The path is again tab, menu, button. The co-op tab is the one after the first, and
             // its click is kept as false when a level of the path is missing.
             const engine::Node* tab = list()->tabMenu()->findChildByTag(ShowMenuTabTags::kFirstTab + 1);
             const engine::Node* tabMenu = tab ? tab->findChildByTag(ShowMenuTabTags::kButtonMenu) : nullptr;
             tabClicked =
                 running::click(tabMenu ? tabMenu->findChildByTag(ShowMenuTabTags::kButton) : nullptr);
         }});
    steps.push_back({"co-op levels",
                     [] {
                         // The list of the first tab may still be shown as loaded just after the
                         // click, so the current tab is checked as well. The card's level and
                         // thumbnail are required here because a later step reads them without
                         // asking again.
                         const CommunityEditorLevelListLayer* shown = list();
                         return shown && shown->currentTab() == 2 && shown->loaded() &&
                                !shown->cards().empty() && shown->cards().front()->level() &&
                                shown->cards().front()->thumbnail() &&
                                shown->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
                     },
                     [] {}});
    steps.push_back(wait("slid in", 1.0f));
    // Waits for at least the frame, not for exactly it, so a late list can't hang the road. With
    // the community at frame 150 the picture is due at 550; a list ready only at 560 is still
    // photographed, and listFrame becomes 410, which the check after the run reports.
    steps.push_back({"list picture", [&] { return driver->frames >= communityFrame + kListFrame; },
                     [&] {
                         listFrame = driver->frames - communityFrame;
                         listPicture = screenshot("official-coop");
                     }});
    steps.push_back({"click on the first card", [] { return true; },
                     [&] {
                         // The highlight shows on the clicked tab (the layout's second), not on versus.
                         for (int32_t tag : {0, 1, 2}) {
                             // The tag doubles as the index into highlighted, so tag 1 fills the
                             // place of the co-op tab. A tab without a holder or a highlight
                             // counts as not highlighted.
                             const engine::Node* tab = list()->tabMenu()->findChildByTag(tag);
                             const engine::Node* holder =
                                 tab ? tab->findChildByTag(ShowMenuTabTags::kHighlightHolder) : nullptr;
                             const engine::Node* highlight =
                                 holder ? holder->findChildByTag(ShowMenuTabTags::kHighlight) : nullptr;
                             highlighted[tag] = highlight && highlight->isVisible();
                         }
                         const EditorLevelMonitor* card = list()->cards().front();
                         locked = card->level()->locked;
                         mode = static_cast<int32_t>(card->level()->record.gameMode);
                         // Whether the card is grey is told by comparing program pointers. The
                         // test for null matters: if the shader was not found, a thumbnail without
                         // a program would otherwise compare equal to it.
                         const engine::GLProgram* grey = programview::shaders().findProgram("ShaderDeath");
                         greyProgram = grey && card->thumbnail()->getShaderProgram() == grey;
                         opacity = card->thumbnail()->getOpacity();
                         // The click comes last in the step, so the highlight, the shader and the
                         // opacity are all read before the popup can change the screen.
                         cardClicked = clickAt(middleOf(card));
                     }});
    steps.push_back(
        {"locked popup",
         [] { return list() && list()->findChildByTag(CommunityEditorLevelListLayer::kPopupTag); },
         [&] {
             // Gathers every label below the popup, so the check does not depend on where in its
             // layout the two texts stand.
             hubRoadTexts(list()->findChildByTag(CommunityEditorLevelListLayer::kPopupTag), popupTexts);
         }});
    steps.push_back(wait("popup shown", 0.5f));
    steps.push_back({"popup picture", [&] { return driver->frames >= communityFrame + kPopupFrame; },
                     [&] {
                         popupFrame = driver->frames - communityFrame;
                         popupPicture = screenshot("locked-popup");
                     }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(officialClicked);
    EXPECT_EQ(kind, 2);
    EXPECT_TRUE(tabClicked);
    EXPECT_TRUE(cardClicked);
    EXPECT_TRUE(locked) << "a fresh save has opened no co-op level";
    EXPECT_EQ(mode, 2);
    EXPECT_TRUE(greyProgram);
    // 127 is half of the full opacity of 255, rounded down, so a locked card is half see-through
    // as well as grey.
    EXPECT_EQ(opacity, 127);
    EXPECT_FALSE(highlighted[0]);
    EXPECT_TRUE(highlighted[1]);
    EXPECT_FALSE(highlighted[2]);
    // The expected text comes from the same localisation table as the popup's, so the check names
    // keys and not wording. A label must equal the text as a whole.
    EXPECT_NE(std::find(popupTexts.begin(), popupTexts.end(), localizedText("LEVEL_LOCKED")),
              popupTexts.end());
    EXPECT_NE(std::find(popupTexts.begin(), popupTexts.end(), localizedText("COMPLETE_LEVEL_IN_COOP")),
              popupTexts.end());
    // Says plainly that a picture was taken late. Without it a slow run would show only as a
    // golden that does not match, because the backdrop had moved on.
    EXPECT_EQ(listFrame, kListFrame) << "the list came too late for its picture's frame";
    EXPECT_EQ(popupFrame, kPopupFrame) << "the popup came too late for its picture's frame";
    ASSERT_GT(listPicture.width, 0);
    EXPECT_TRUE(golden::matchesGolden("editor-hub-official-coop", listPicture, 8, 0.01));
    ASSERT_GT(popupPicture.width, 0);
    EXPECT_TRUE(golden::matchesGolden("editor-hub-locked-popup", popupPicture, 8, 0.01));
}

// The editor news the user folder keeps, an item with a feed of co-op levels behind its picture:
// the hub shows it by itself over its menu, and a click on the picture opens the item's feed.
TEST_F(EditorHubRoadGlTest, TheHubShowsItsNewsWhosePictureOpensTheFeed) {
    // The stream is a temporary that closes at the end of the statement, so the whole file is on
    // disk before the program starts and reads it.
    std::ofstream(folder / "Quillow" / "data" / "ed_news.xml")
        << "<news><item id=\"7\" platforms=\"windows\" img_url=\"https://static.test/news/ed/7.jpg\" "
           "feed_filter=\"coop\" feed_name=\"Co-op picks\"/></news>";
    std::filesystem::create_directories(folder / "Quillow" / "cache");
    // The picture is put into the cache beforehand under the item's id, 7, so the road needs no
    // network: the ".test" domain in the item's address is reserved and leads nowhere.
    std::filesystem::copy_file(std::string(QUILLOW_FIXTURES) + "/editorhub/ed_news_item_7.jpg",
                               folder / "Quillow" / "cache" / "ed_news_item_7.jpg");
    // Looks the news layer up anew at each call and captures nothing itself, so the steps can hold
    // copies of it. It gives null while there is no hub or no news over it.
    auto news = [] {
        return hub() ? dynamic_cast<const CommunityNewsLayer*>(
                           hub()->findChildByTag(CommunityEditorLayer::kNewsPopupTag))
                     : nullptr;
    };
    bool clicked = false;
    bool pictureClicked = false;
    std::string feed;
    std::vector<Step> steps = toPageThree(clicked);
    steps.push_back({"the news over the hub",
                     [news] {
                         return news() && news()->picture() &&
                                news()->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
                     },
                     [] {}});
    steps.push_back(wait("shown", 0.5f));
    steps.push_back({"click on the picture", [] { return true; },
                     [&] { pictureClicked = clickAt(middleOf(news()->picture())); }});
    steps.push_back({"the feed's page",
                     [] {
                         const CommunityScene* scene = community();
                         // Page 2 is the feed's page. The session's filter is read only once that
                         // page is shown, and it must be "coop", the item's feed_filter, not
                         // "Co-op picks", the name meant for display.
                         return scene && scene->shownPage() == 2;
                     },
                     [&] { feed = programview::online().session().currentFeed.filterName; }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(pictureClicked);
    EXPECT_EQ(feed, "coop");
}

// The hub's popup that tells of an index made again, or null.
engine::ui::PopupLayer* rebuiltPopup() {
    // Null when another scene is running, when the hub is not there or when the popup is gone. The
    // road relies on both answers: not null to read and close the popup, null to know it has
    // closed and for the later checks that it did not return.
    const auto* scene = dynamic_cast<const CommunityScene*>(running::scene());
    auto* shown =
        scene ? dynamic_cast<CommunityEditorLayer*>(scene->findChildByTag(CommunityScene::kHubTag)) : nullptr;
    return shown ? dynamic_cast<engine::ui::PopupLayer*>(
                       shown->findChildByTag(CommunityEditorLayer::kIndexRebuiltTag))
                 : nullptr;
}

// What the first run of the damaged-index road saw.
struct DamagedIndexRun {
    // Filled in a child process and handed back to this one, so the struct holds only plain values
    // and a fixed array. A std::string would carry a pointer into the child's memory, which means
    // nothing here.
    bool toldOfTheRebuild = false;
    bool toldAgain = false;
    size_t listedAtFirst = 0;
    bool bothSlotFilesListed = false;
    bool leftThroughExit = false;
    char reached[96] = {};
};

TEST_F(EditorHubRoadGlTest, AnEmptyIndexBesideTwoSlotFilesListsBothAndANewLevelIsListedAfterARestart) {
    const std::filesystem::path data = folder / "Quillow" / "data";
    // Both slots get the same level, so only the file names tell them apart in the list.
    for (const char* slot : {"1", "2"})
        std::filesystem::copy_file(std::string(QUILLOW_FIXTURES) + "/editor/basic.dat",
                                   data / ("editor_save_" + std::string(slot) + ".dat"));
    // Truncating leaves a file of zero bytes: the index exists but holds nothing, which is a
    // different start from a folder without an index.
    std::ofstream(data / "editor_levels.xml", std::ios::trunc).flush();

    // Opens "my levels" from the hub once it has slid in, and waits for the list.
    auto openMyLevels = [](std::vector<Step>& steps, size_t cards) {
        // The hub must be at rest before its entry is clicked. This also makes the helper usable
        // both after the popup is closed and right after a restart.
        steps.push_back({"hub slid in", [] { return hubIdle(); }, [] {}});
        steps.push_back({"click on my levels", [] { return true; },
                         [] { running::click(entryItem(CommunityEditorLayer::kMyLevelsEntry)); }});
        steps.push_back({"the list",
                         [cards] {
                             const CommunityEditorLevelListLayer* shown = list();
                             // Waits for at least the given number of levels. One too many
                             // therefore fails in the exact check after the run, with its count
                             // shown, instead of leaving the road stuck here.
                             return shown && shown->loaded() && shown->levels().size() >= cards &&
                                    shown->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
                         },
                         [] {}});
    };
    DamagedIndexRun first;
    // The first run has a process of its own, so that the second one, in the test's process, is a
    // true restart that knows only what is on disk. Checks made in the child would not count here,
    // which is why it only fills in the struct. An empty string back means that the child ended
    // well.
    const std::string firstRun = runInChild<DamagedIndexRun>(
        [&](DamagedIndexRun& seen) {
            bool clicked = false;
            std::vector<Step> steps = toPageThree(clicked);
            // The maker is told in the window that his list was made again, and closes the popup.
            steps.push_back(
                {"told of the rebuilt list", [] { return rebuiltPopup() != nullptr; },
                 [&seen] {
                     engine::Node* root = rebuiltPopup()->layoutRoot();
                     auto* message =
                         dynamic_cast<engine::LabelBMFont*>(root ? root->findChildByTag(1) : nullptr);
                     // Searches for the text inside the message instead of comparing the whole, so
                     // the popup may put more around it.
                     seen.toldOfTheRebuild =
                         message && message->getText().find(localizedText("EDITOR_INDEX_REBUILT_TEXT")) !=
                                        std::string::npos;
                 }});
            steps.push_back(wait("popup in", 0.6f));
            // Its close button, the popup's second button place.
            steps.push_back({"click on close", [] { return true; },
                             [] {
                                 engine::Node* root = rebuiltPopup()->layoutRoot();
                                 running::click(root ? root->findChildByTag(3) : nullptr);
                             }});
            // The popup stands over the hub, so it has to be gone before the entries below it are
            // clicked.
            steps.push_back({"popup closed", [] { return rebuiltPopup() == nullptr; }, [] {}});
            openMyLevels(steps, 2);
            steps.push_back({"listed", [] { return true; },
                             [&seen] {
                                 seen.listedAtFirst = list()->levels().size();
                                 std::vector<std::string> files;
                                 for (const auto& level : list()->levels())
                                     files.push_back(level->levelFile);
                                 // Sorted before the comparison, so the check is about which files
                                 // are listed and not about the order the list shows them in.
                                 std::sort(files.begin(), files.end());
                                 seen.bothSlotFilesListed =
                                     files ==
                                     std::vector<std::string>{"editor_save_1.dat", "editor_save_2.dat"};
                             }});
            tap(steps, "escape", kEscape);
            // The flag is only ever switched on: this visit and the one after the editor both add
            // to it, so a popup seen at either return is remembered.
            steps.push_back({"hub again", [] { return hubIdle(); },
                             [&seen] { seen.toldAgain = seen.toldAgain || rebuiltPopup() != nullptr; }});
            steps.push_back(
                {"click on new level", [] { return true; }, [] { running::click(entryItem(10)); }});
            steps.push_back({"wizard", [] { return editor() && mode() == 3; }, [] {}});
            steps.push_back(wait("faded in", 1.0f));
            for (int32_t page = 200; page <= 500; page += 100) {
                tap(steps, "enter", kEnter);
                steps.push_back(
                    {"page " + std::to_string(page), [page] { return wizardStep() == page; }, [] {}});
            }
            steps.push_back({"editing", [] { return mode() == 0; }, [] {}});
            steps.push_back(wait("edited", 0.5f));
            tap(steps, "Escape", kEscape);
            steps.push_back(
                {"the exit card", [] { return editorMenuAtRest(); }, [] { clickCard(kExitCard); }});
            steps.push_back({"hub after the exit", [] { return hubIdle(); },
                             [&seen] {
                                 // Set only if the road got this far, so it also stands for every
                                 // step before it; when it is false, the text in reached says
                                 // where the run stopped.
                                 seen.leftThroughExit = true;
                                 seen.toldAgain = seen.toldAgain || rebuiltPopup() != nullptr;
                             }});
            runProgram(std::move(steps), true);
            // The step's name is cut to 95 characters if need be. The last byte is never written
            // and stays zero from the initialiser, so the text is always ended.
            std::strncpy(seen.reached, driver->reached().c_str(), sizeof seen.reached - 1);
        },
        first);
    ASSERT_EQ(firstRun, "");
    EXPECT_TRUE(first.toldOfTheRebuild);
    EXPECT_FALSE(first.toldAgain) << "the rebuild is told of once";
    EXPECT_EQ(first.listedAtFirst, 2u);
    EXPECT_TRUE(first.bothSlotFilesListed);
    EXPECT_TRUE(first.leftThroughExit) << "stopped after: " << first.reached;
    EXPECT_TRUE(std::filesystem::exists(data / "editor_levels.xml.damaged-1")) << "the damaged index is kept";

    bool clicked = false;
    size_t listedAfterRestart = 0;
    std::vector<Step> steps = toPageThree(clicked);
    // Three levels: the two slot files found without an index and the one made in the first run.
    // The new one must have taken slot 3, leaving both older files in place.
    openMyLevels(steps, 3);
    steps.push_back({"listed", [] { return true; }, [&] { listedAfterRestart = list()->levels().size(); }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(listedAfterRestart, 3u);
    EXPECT_TRUE(std::filesystem::exists(data / "editor_save_3.dat"));
}

} // namespace editor_hub_road
