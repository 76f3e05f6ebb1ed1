// Background and foreground templates: what they replace and keep, the lookup by time of day, and
// the templates that change nothing (a name leaving the folder, a missing or damaged file).
#include "EditorSceneFixture.h"

#include "editor/model/EditorStandIns.h"
#include "engine/core/containers/Array.h"
#include "services/gamedata/GameDocuments.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The test's own template list; "../templates/..." names a real template from outside the folder.
std::string testTemplates = R"(<templates>
  <backgrounds>
    <template timeofday="1" id="1" file="background_day.dat"/>
    <template timeofday="0" id="1" file="../templates/background_dawn.dat"/>
    <template timeofday="0" id="2" file="cut_short.dat"/>
    <template timeofday="0" id="3" file="missing.dat"/>
    <template timeofday="0" id="4"/>
  </backgrounds>
  <foregrounds>
    <template id="1" file="../templates/foreground_course.dat"/>
    <template id="2" file="cut_short.dat"/>
    <template id="3" file="foreground_course.dat"/>
  </foregrounds>
</templates>)";
// Empty until a test first swaps in its own list, then kept for the rest of the run. Being
// non-empty is also what tells TearDown that there is something to put back.
std::string shippedTemplates;
// rapidxml parses in place: every parse gets a fresh copy, kept while the document is in use.
std::string parsedText;
// The document's nodes point into parsedText, so a node or attribute obtained before this call
// must not be used after it. The buffer has to be writable and zero-terminated, which
// std::string's data() gives.
void parseTemplates(const std::string& text) {
    parsedText = text;
    editorTemplatesDocument.clear();
    editorTemplatesDocument.parse<0>(parsedText.data());
}

class EditorTemplatesGlTest : public EditorSceneFixture {
protected:
    // The templates document is global and outlives the fixture, so the shipped list is parsed
    // again here; otherwise a later test would look its numbers up in the test list.
    void TearDown() override {
        if (!shippedTemplates.empty()) {
            parseTemplates(shippedTemplates);
        }
        EditorSceneFixture::TearDown();
    }
    void useTestTemplates() {
        // The shipped text is read from disk once, before the first swap; later calls find it kept
        // and only parse the test list again.
        if (shippedTemplates.empty()) {
            std::optional<engine::Data> data =
                engine::FileUtils::instance()->getFileData("editor_templates.xml", "rb");
            ASSERT_TRUE(data);
            // The size is passed along because the file's bytes need not end in a zero.
            shippedTemplates.assign(reinterpret_cast<const char*>(data->data()), data->size());
        }
        parseTemplates(testTemplates);
    }

    // The level's objects of the gameplay layer, or of the other layers.
    std::vector<q::GameObject*> levelObjects(bool gameplay) const {
        std::vector<q::GameObject*> chosen;
        for (q::GameObject* object : world->m_levelObjects) {
            // Comparing the two truth values serves both calls: true picks the objects on layer 0,
            // false picks those on any other layer, negative or positive.
            if ((object->layer() == 0) == gameplay) {
                chosen.push_back(object);
            }
        }
        return chosen;
    }
    // The serial numbers of objects (an address may come back for a new object once the old one
    // is gone).
    static std::vector<int32_t> serials(const std::vector<q::GameObject*>& objects) {
        std::vector<int32_t> numbers;
        for (const q::GameObject* object : objects) {
            numbers.push_back(object->serial());
        }
        return numbers;
    }
    struct Counts {
        size_t scenery = 0; // objects of the layers other than 0
        size_t obstacles = 0;
    };
    // What the template file holds, read into a world of its own.
    Counts templateCounts(const std::string& file) {
        Counts counts;
        std::optional<engine::Data> data =
            engine::FileUtils::instance()->getFileData("editor/templates/" + file, "rb");
        // An ASSERT cannot be used in a function that returns a value, so a missing file is
        // recorded as a failure and zero counts go back to the caller.
        EXPECT_TRUE(data) << file;
        if (!data) {
            return counts;
        }
        {
            // The inner scope ends the scratch world before the fixture's world is made current
            // again. The renderer is declared first so that it outlives the world holding its
            // address.
            NullWorldRenderer renderer;
            World scratch(nullptr, &renderer, new LevelInfo());
            ByteBuffer bytes(data->data(), data->size());
            EXPECT_EQ(scratch.m_level->load(bytes, false), 0) << file;
            for (q::GameObject* object : scratch.m_levelObjects) {
                counts.scenery += object->layer() != 0 ? 1 : 0;
            }
            counts.obstacles = scratch.m_obstacles.size();
        }
        // Without this, code that asks for the current world after a count would not be sure to
        // get the level under test. The early return above needs no such step, as no second world
        // exists by then.
        world->makeCurrent();
        return counts;
    }
    uint32_t childCount() const { return scene->getChildren() ? scene->getChildren()->count() : 0; }
    // Moves the open level to another time of day directly, without the changer.
    // applyBackgroundTemplate gets only a number, so the level itself has to carry the new time
    // before a template is applied.
    void setTimeOfDay(int32_t timeOfDay) {
        loadTimeOfDayGraphics(timeOfDayFrom(timeOfDay));
        world->levelInfo()->setTimeOfDay(timeOfDayFrom(timeOfDay));
        world->m_level->loadTheme(timeOfDayFrom(timeOfDay));
        world->reset(EditorController::kResetRebuild);
    }
};

TEST_F(EditorTemplatesGlTest, EachTimeOfDayHasItsBackgroundTemplateWhichKeepsTheGameplayLayer) {
    ASSERT_NE(start(), nullptr);
    // The order matters: the index is the time of day, so 0 is dawn and 3 is night.
    const char* files[] = {"background_dawn.dat", "background_day.dat", "background_dusk.dat",
                           "background_night.dat"};
    size_t previous = 0;
    for (int32_t timeOfDay = 0; timeOfDay < 4; ++timeOfDay) {
        setTimeOfDay(timeOfDay);
        const Counts expected = templateCounts(files[timeOfDay]);
        // Each count is compared with the one before it. On the first pass previous is 0, so the
        // dawn template must also hold some scenery.
        EXPECT_NE(expected.scenery, previous) << "each time of day's template differs";
        previous = expected.scenery;
        // Taken after setTimeOfDay, whose reset is not what is being checked, so that any
        // difference below comes from the template alone.
        const std::vector<int32_t> gameplay = serials(levelObjects(true));
        controller->applyBackgroundTemplate(1);
        EXPECT_EQ(levelObjects(false).size(), expected.scenery) << files[timeOfDay];
        EXPECT_EQ(serials(levelObjects(true)), gameplay) << files[timeOfDay] << ": the gameplay layer stays";
        EXPECT_EQ(world->m_obstacles.size(), 0u) << files[timeOfDay] << ": its crate is left out";
        EXPECT_FALSE(world->m_level->loadingTemplate);
    }
    // A third template of the night does not exist.
    const std::vector<int32_t> all = serials(world->m_levelObjects);
    // The level is still at night after the loop. Numbers start at 1, so 3 lies past the end and 0
    // before the start. Comparing serials rather than counts would also reveal objects that were
    // removed and loaded anew.
    controller->applyBackgroundTemplate(3);
    controller->applyBackgroundTemplate(0);
    EXPECT_EQ(serials(world->m_levelObjects), all);
}

TEST_F(EditorTemplatesGlTest, TemplatesThatCannotBeFoundReadOrTrustedChangeNothing) {
    ASSERT_NE(start(), nullptr);
    useTestTemplates();
    // One snapshot serves every case: as no case may change the level, each starts from the same
    // objects.
    const std::vector<int32_t> all = serials(world->m_levelObjects);
    struct Case {
        const char* name;
        bool background;
        int32_t number;
    } cases[] = {
        {"a day template's number on a dawn level", true, 5}, // four dawn entries: the day one is not counted
        {"a name leaving the folder", true, 1},
        {"a template cut short", true, 2},
        {"a missing file", true, 3},
        {"no file named", true, 4},
        {"a foreground named from outside the folder", false, 1},
        {"a foreground cut short", false, 2},
    };
    for (const Case& c : cases) {
        if (c.background) {
            controller->applyBackgroundTemplate(c.number);
        } else {
            controller->applyForegroundTemplate(c.number);
        }
        EXPECT_EQ(serials(world->m_levelObjects), all) << c.name;
    }
    // The lookup counts the places among the entries of the time of day.
    EXPECT_EQ(EditorController::findTemplate(true, TimeOfDay::Dawn, 5), nullptr);
    // Entry 4 is found although it names no file, so in the case above it is the applying, not the
    // lookup, that turns it down.
    ASSERT_NE(EditorController::findTemplate(true, TimeOfDay::Dawn, 4), nullptr);
    ASSERT_NE(EditorController::findTemplate(true, TimeOfDay::Day, 1), nullptr);
    // The day entry stands first in the list, ahead of the dawn ones, and is number 1 of its own
    // time. Dawn's number 1 is the entry after it.
    EXPECT_STREQ(xmlTextAttribute(EditorController::findTemplate(true, TimeOfDay::Day, 1), "file"),
                 "background_day.dat");
    EXPECT_EQ(EditorController::findTemplate(true, TimeOfDay::Day, 2), nullptr);
}

TEST_F(EditorTemplatesGlTest, AForegroundTemplateReplacesTheGameplayLayerAndKeepsTheScenery) {
    ASSERT_NE(start(), nullptr);
    useTestTemplates();
    const Counts expected = templateCounts("foreground_course.dat");
    // With no obstacles in the template, the equality further down could hold without anything
    // having been loaded.
    ASSERT_GT(expected.obstacles, 0u);
    const std::vector<int32_t> scenery = serials(levelObjects(false));
    const std::vector<int32_t> gameplay = serials(levelObjects(true));
    // Number 3 names the file from inside the folder. Number 1 points at the same file through a
    // parent path and is refused in the test above.
    controller->applyForegroundTemplate(3);
    EXPECT_EQ(serials(levelObjects(false)), scenery)
        << "the backgrounds stay, the template's hill does not come";
    EXPECT_EQ(world->m_obstacles.size(), expected.obstacles);
    // No serial from before may remain. The loop would pass on an empty layer too, so the markers
    // and obstacles are checked separately.
    for (int32_t serial : serials(levelObjects(true))) {
        EXPECT_EQ(std::count(gameplay.begin(), gameplay.end(), serial), 0) << "every gameplay object is new";
    }
    EXPECT_NE(world->checkpoints().borderLeft(), nullptr);
    EXPECT_NE(world->checkpoints().borderRight(), nullptr);
    EXPECT_NE(world->checkpoints().endPoint(), nullptr);
    ASSERT_FALSE(world->m_activePlayers.empty());
    EXPECT_FALSE(world->m_activePlayers[0]->avatars.empty()) << "the reset gives the player an avatar again";
}

TEST_F(EditorTemplatesGlTest, TheTimeOfDayChangerAppliesItsChangeAndGoes) {
    ASSERT_NE(start(), nullptr);
    const size_t children = childCount();
    // The arguments are the time of day, the background number and the foreground number. A
    // foreground of -1 leaves the gameplay layer alone, while 0, used further down, empties it.
    controller->showTimeOfDayChanger(TimeOfDay::Dawn, 1, -1);
    EXPECT_EQ(childCount(), children) << "the level is at dawn already";

    const Counts dusk = templateCounts("background_dusk.dat");
    const std::vector<int32_t> gameplay = serials(levelObjects(true));
    controller->showTimeOfDayChanger(TimeOfDay::Dusk, 1, -1);
    // The changer does its work while the scene runs, so the results are looked at only after
    // these steps.
    run(60);
    EXPECT_EQ(world->levelInfo()->timeOfDay(), TimeOfDay::Dusk);
    EXPECT_EQ(levelObjects(false).size(), dusk.scenery);
    EXPECT_EQ(serials(levelObjects(true)), gameplay);
    EXPECT_EQ(childCount(), children) << "the changer is gone";

    // An empty gameplay layer: only the markers that every level has and fresh edges.
    controller->showTimeOfDayChanger(TimeOfDay::Night, 0, 0);
    run(60);
    EXPECT_EQ(world->levelInfo()->timeOfDay(), TimeOfDay::Night);
    EXPECT_TRUE(levelObjects(false).empty()) << "background 0 empties the other layers";
    // The serials taken before the change to dusk still serve here, because that change was shown
    // to keep the gameplay layer.
    for (int32_t serial : serials(levelObjects(true))) {
        EXPECT_EQ(std::count(gameplay.begin(), gameplay.end(), serial), 0);
    }
    EXPECT_NE(world->checkpoints().borderLeft(), nullptr);
    EXPECT_NE(world->checkpoints().borderRight(), nullptr);
    EXPECT_EQ(world->m_obstacles.size(), 0u);
}

} // namespace
