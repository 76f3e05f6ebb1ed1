// Saved object groups in the editor scene: saving the selection writes the group, its icon and its
// element; the favourites load, check and place the groups.
#include "tests/editor/model/gpu/EditorSceneFixture.h"

#include "editor/groups/EditorFavorites.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "game/elements/lasers/Portal.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/elements/scenery/Background.h"
#include "services/gamedata/GameData.h"
#include "services/user/ReplaceUserFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int32_t kStoneSlab = 1;

class EditorGroupsGlTest : public EditorSceneFixture {
protected:
    void SetUp() override {
        EditorSceneFixture::SetUp();
        installEditorGroups();
    }
    void TearDown() override {
        EditorController::groupHooks() = {};
        EditorSceneFixture::TearDown();
    }
    template <typename T> T* placed(T* object, float x, float y) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(object, true, true);
        return object;
    }
    std::string data(const std::string& name) const { return userTree.path("xdg/Quillow/data/" + name); }
    std::string cache(const std::string& name) const { return userTree.path("xdg/Quillow/cache/" + name); }
    void writeData(const std::string& name, const std::string& bytes) {
        userTree.write("xdg/Quillow/data/" + name, bytes);
    }
    std::string indexText() const { return TempTree::read(data("editor_levels.xml")); }
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }
    // The size of a PNG file, (0, 0) when it does not decode.
    static std::pair<int, int> pngSize(const std::string& path) {
        auto* image = new engine::Image();
        std::pair<int, int> size{0, 0};
        if (image->initWithImageFile(path, engine::ImageType::Png)) {
            size = {image->getWidth(), image->getHeight()};
        }
        image->release();
        return size;
    }
    void select(q::GameObject* object) { controller->selection().selectObject(object, false); }
    EditorFavorites& favourites() { return *editorFavorites(); }
    // The position of the user group with the id in the favourites' list, -1 when none.
    int32_t userGroupIndex(int32_t id) {
        const auto& groups = favourites().groups();
        for (size_t i = 0; i < groups.size(); ++i) {
            if (groups[i]->userGroupId == id) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }
};

TEST_F(EditorGroupsGlTest, SavingTheSelectionWritesTheGroupItsIconAndItsElement) {
    ASSERT_NE(start(), nullptr);
    ASSERT_NE(editorFavorites(), nullptr);
    auto* first =
        placed(new q::Obstacle(World::instance(), kStoneSlab, q::Position{14.0f, 1.0f, 0.0f}), 14.0f, 1.0f);
    auto* second =
        placed(new q::Obstacle(World::instance(), kStoneSlab, q::Position{18.0f, 3.0f, 0.0f}), 18.0f, 3.0f);
    select(first);
    select(second);

    ASSERT_EQ(controller->saveUserGroup("saved_group"), 0);
    EXPECT_TRUE(exists(data("saved_group_1.dat")));
    EXPECT_TRUE(exists(cache("group_check.dat")));
    const std::pair<int, int> icon = pngSize(data("saved_group_1.png"));
    const std::pair<int, int> check = pngSize(cache("group_check.png"));
    EXPECT_EQ(icon, check);
    // About 20000 pixels: the floors of a box of exactly that area.
    EXPECT_LE(icon.first * icon.second, 20000);
    EXPECT_GT((icon.first + 1) * (icon.second + 1), 20000) << icon.first << " x " << icon.second;
    EXPECT_GT(icon.first, icon.second) << "the pair lies side by side";
    EXPECT_NE(indexText().find("<group id=\"1\" file=\"saved_group_1.dat\" image=\"saved_group_1.png\" "
                               "tod_req=\"-1\" layer_mask=\"1\"/>"),
              std::string::npos)
        << indexText();
    // The selection is back where it was.
    EXPECT_FLOAT_EQ(first->position().x, 14.0f);
    EXPECT_FLOAT_EQ(second->position().y, 3.0f);

    // The next frame checks the new group: it gets its icon and counts its objects.
    run(1);
    const int32_t index = userGroupIndex(1);
    ASSERT_GE(index, 0);
    ASSERT_NE(favourites().groupIcon(index), nullptr);
    EXPECT_EQ(static_cast<int>(favourites().groupIcon(index)->getPixelsWide()), icon.first);
    // The stored icon is taken as it is; a preview of the bytes counts the objects.
    ObjectGroupDefinition preview;
    const std::string bytes = TempTree::read(data("saved_group_1.dat"));
    preview.bytes = ByteBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_FALSE(preview.iconBuildFails(world));
    const std::map<int32_t, int32_t> counts{{q::ObjectType::Obstacle, 2}};
    EXPECT_EQ(preview.typeCounts, counts);
    EXPECT_EQ(preview.layerMask, 1);

    // Placed again at a point, centred there.
    controller->selection().deselectAll();
    std::vector<q::GameObject*> added;
    ASSERT_TRUE(favourites().instantiateGroup(index, 40.0f, 5.0f, &controller->selection(), &added));
    ASSERT_EQ(added.size(), 2u);
    EXPECT_FLOAT_EQ(added[0]->position().x + added[1]->position().x, 80.0f);
    EXPECT_FLOAT_EQ(added[0]->position().y + added[1]->position().y, 10.0f);
}

TEST_F(EditorGroupsGlTest, TheNextGroupTakesTheFirstFreeIdAndAnEmptySelectionSavesNothing) {
    writeData("editor_levels.xml", "<editor_levels/>\n<user_groups><group id=\"1\"/><group id=\"2\"/>"
                                   "<group id=\"4\"/></user_groups>\n");
    EditorLevelIndex::instance().forget();
    ASSERT_NE(start(), nullptr);
    const std::string before = indexText();
    EXPECT_EQ(controller->saveUserGroup("saved_group"), 0);
    EXPECT_EQ(indexText(), before);
    EXPECT_FALSE(exists(cache("group_check.dat")));

    select(
        placed(new q::Obstacle(World::instance(), kStoneSlab, q::Position{14.0f, 1.0f, 0.0f}), 14.0f, 1.0f));
    ASSERT_EQ(controller->saveUserGroup("saved_group"), 0);
    EXPECT_TRUE(exists(data("saved_group_3.dat")));
    EXPECT_NE(indexText().find("<group id=\"3\" file=\"saved_group_3.dat\""), std::string::npos)
        << indexText();
}

// A group holding a background graphic asks for the level's time of day; one without it does not.
TEST_F(EditorGroupsGlTest, AGroupWithABackgroundGraphicRecordsTheTimeOfDay) {
    ASSERT_NE(start(), nullptr);
    ASSERT_EQ(world->levelInfo()->timeOfDay(), TimeOfDay::Dawn);
    auto* graphic = new q::Background(world, GameData::instance()->findBackground(0, 1),
                                      q::Position{14.0f, 1.0f, 0.0f}, 0.0f);
    world->addObject(graphic, true, true);
    select(graphic);
    select(
        placed(new q::Obstacle(World::instance(), kStoneSlab, q::Position{18.0f, 1.0f, 0.0f}), 18.0f, 1.0f));
    ASSERT_EQ(controller->saveUserGroup("saved_group"), 0);
    EXPECT_NE(indexText().find(
                  "<group id=\"1\" file=\"saved_group_1.dat\" image=\"saved_group_1.png\" tod_req=\"0\""),
              std::string::npos)
        << indexText();
}

TEST_F(EditorGroupsGlTest, APortalSavedAloneComesBackWithAPartner) {
    ASSERT_NE(start(), nullptr);
    auto* portal = new q::Portal(World::instance(), q::Position{20.0f, 2.0f, 0.0f});
    world->addObject(portal, true, true);
    select(portal);
    ASSERT_EQ(controller->saveUserGroup("saved_group"), 0);
    run(1);
    controller->selection().deselectAll();
    // Placed where no portal waits for a partner.
    world->removeObject(portal, true);
    ASSERT_TRUE(world->m_portals.all.empty());
    std::vector<q::GameObject*> added;
    ASSERT_TRUE(
        favourites().instantiateGroup(userGroupIndex(1), 30.0f, 2.0f, &controller->selection(), &added));
    ASSERT_EQ(added.size(), 2u);
    auto* loaded = dynamic_cast<q::Portal*>(added[0]);
    auto* partner = dynamic_cast<q::Portal*>(added[1]);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(loaded->linkedPortal, partner);
    EXPECT_EQ(partner->linkedPortal, loaded);
    EXPECT_TRUE(controller->selection().contains(partner));
    EXPECT_EQ(world->m_portals.all.size(), 2u);
    EXPECT_FLOAT_EQ(partner->position().x, 30.0f) << "the copy stands on the portal";
}

// A saved group whose bytes no longer give an icon is hidden, never deleted: it is on disk and in
// the index after the check and after a full reload.
// A user group that does not read whole (other bytes; a group file cut before its end, which a
// shipped group may lack but a group the player saved never does) fails its icon and stays on disk.
TEST_F(EditorGroupsGlTest, AGroupWhoseIconFailsStaysOnDisk) {
    const std::string shipped =
        TempTree::read(std::string(QUILLOW_SAMPLE_DATA) + "/editor/objectgroups/slabs_and_logic.dat");
    ASSERT_GT(shipped.size(), 10u);
    ASSERT_EQ(shipped.substr(shipped.size() - 10, 4), "XDNE");
    for (const std::string& bytes :
         {std::string("not a group file"), shipped.substr(0, shipped.size() - 10)}) {
        SCOPED_TRACE(bytes.size());
        writeData("editor_levels.xml",
                  "<editor_levels/>\n<user_groups><group id=\"1\" file=\"saved_group_1.dat\" "
                  "image=\"saved_group_1.png\" tod_req=\"-1\" layer_mask=\"-1\"/></user_groups>\n");
        writeData("saved_group_1.dat", bytes);
        EditorLevelIndex::instance().forget();
        ASSERT_NE(start(), nullptr);
        run(1);
        const int32_t index = userGroupIndex(1);
        ASSERT_GE(index, 0);
        EXPECT_TRUE(favourites().groups()[static_cast<size_t>(index)]->invalid);
        EXPECT_EQ(favourites().groupIcon(index), nullptr);
        controller->reloadObjectGroups();
        run(1);
        EXPECT_TRUE(exists(data("saved_group_1.dat")));
        EXPECT_NE(indexText().find("saved_group_1.dat"), std::string::npos) << indexText();
        // Only the player's delete removes it.
        EXPECT_TRUE(controller->deleteUserGroupAt(userGroupIndex(1)));
        EXPECT_FALSE(exists(data("saved_group_1.dat")));
        closeScene();
    }
}

// A group without anything to draw gets a transparent 100 × 100 icon, also in the check file.
TEST_F(EditorGroupsGlTest, AGroupWithNothingToDrawGetsATransparentSquareIcon) {
    ASSERT_NE(start(), nullptr);
    ByteBuffer bytes;
    ASSERT_EQ(LevelFile::saveGroup(*world, bytes, "saved_group", {}), 0);
    EXPECT_EQ(checkUserGroupData(world, bytes), 0);
    auto* image = new engine::Image();
    ASSERT_TRUE(image->initWithImageFile(cache("group_check.png"), engine::ImageType::Png));
    EXPECT_EQ(image->getWidth(), 100);
    EXPECT_EQ(image->getHeight(), 100);
    bool clear = true;
    for (size_t i = 3; i < image->getDataLength(); i += 4) {
        clear = clear && image->getData()[i] == 0;
    }
    EXPECT_TRUE(clear);
    image->release();
}

// A saved group's contents count against the object limit; without favourites it is refused.
TEST_F(EditorGroupsGlTest, TheLimitCheckCountsASavedGroupsContents) {
    ASSERT_NE(start(), nullptr);
    select(
        placed(new q::Obstacle(World::instance(), kStoneSlab, q::Position{14.0f, 1.0f, 0.0f}), 14.0f, 1.0f));
    ASSERT_EQ(controller->saveUserGroup("saved_group"), 0);
    run(1);
    const int32_t index = userGroupIndex(1);
    EXPECT_FALSE(controller->checkCatalogueLimit(q::ObjectType::GroupIcon, index));
    EXPECT_TRUE(controller->checkCatalogueLimit(q::ObjectType::GroupIcon, 99));
    controller->keepFavourites(nullptr);
    EXPECT_TRUE(controller->checkCatalogueLimit(q::ObjectType::GroupIcon, index));
}

} // namespace

namespace {

// The sample data's built-in groups: loaded in file order ahead of the user's, checked at start-up,
// each knowing its layers and contents.
TEST_F(EditorGroupsGlTest, TheBuiltInGroupsLoadAndKnowTheirLayersAndContents) {
    ASSERT_NE(start(), nullptr);
    const auto& groups = favourites().groups();
    ASSERT_EQ(groups.size(), 2u);
    const ObjectGroupDefinition& logic = *groups[0];
    EXPECT_EQ(logic.name, "SLABS_AND_LOGIC");
    EXPECT_EQ(logic.category, 101);
    EXPECT_TRUE(logic.showIcons);
    EXPECT_EQ(logic.timeOfDayRequirement, -1);
    EXPECT_EQ(logic.description, "EDITOR_GROUP_SLABS_AND_LOGIC");
    ASSERT_NE(logic.icon, nullptr);
    EXPECT_EQ(logic.layerMask, 1);
    EXPECT_EQ(logic.typeCounts.at(q::ObjectType::Obstacle), 3);
    EXPECT_EQ(logic.typeCounts.size(), 2u);

    const ObjectGroupDefinition& trees = *groups[1];
    EXPECT_EQ(trees.timeOfDayRequirement, 2);
    EXPECT_FALSE(trees.showIcons);
    EXPECT_NE(trees.icon, nullptr);
    EXPECT_FALSE(trees.invalid);
    EXPECT_EQ(trees.typeCounts.at(q::ObjectType::Background), 2);
    EXPECT_NE(trees.layerMask & ~1, 0) << "the trees lie on a background layer";
}

} // namespace

namespace {

ssize_t failEveryWrite(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}

// Every file of a save is replaced whole: with the disk full the check file cannot be written, the
// save stops there with nothing in the data folder, and the selection is back in its place.
TEST_F(EditorGroupsGlTest, ASaveOnAFullDiskWritesNothingAndPutsTheSelectionBack) {
    ASSERT_NE(start(), nullptr);
    auto* slab =
        placed(new q::Obstacle(World::instance(), kStoneSlab, q::Position{14.0f, 1.0f, 0.0f}), 14.0f, 1.0f);
    select(slab);
    setReplaceUserFileWrite(&failEveryWrite);
    const int32_t result = controller->saveUserGroup("saved_group");
    setReplaceUserFileWrite(nullptr);
    EXPECT_EQ(result, 1000);
    EXPECT_FALSE(exists(data("saved_group_1.dat")));
    EXPECT_FALSE(exists(data("saved_group_1.png")));
    EXPECT_FALSE(exists(cache("group_check.dat")));
    EXPECT_EQ(indexText().find("<group"), std::string::npos) << indexText();
    EXPECT_FLOAT_EQ(slab->position().x, 14.0f);
    EXPECT_FLOAT_EQ(slab->position().y, 1.0f);
}

} // namespace

namespace {

// A saved group's catalogue entry places the group's objects around the spawn point as one new,
// selected group with its icon; without the favourites the entry places nothing.
TEST_F(EditorGroupsGlTest, AGroupsCatalogueEntryPlacesItsObjectsAsOneSelectedGroup) {
    ASSERT_NE(start(), nullptr);
    ASSERT_FALSE(favourites().groups().empty());
    const size_t before = world->m_levelObjects.size();
    const size_t groupsBefore = world->m_groups->groups().size();
    controller->createObjectFromCatalogue(CatalogueEntry{q::ObjectType::GroupIcon, 0});

    // Three slabs and crates and the logic event of the sample's first group.
    ASSERT_EQ(world->m_levelObjects.size(), before + 4);
    ASSERT_EQ(world->m_groups->groups().size(), groupsBefore + 1);
    const q::ObjectGroup* group = world->m_groups->groups().back();
    EXPECT_EQ(group->members().size(), 4u);
    EXPECT_NE(group->icon(), nullptr);
    EXPECT_EQ(controller->selection().members().size(), 4u);
    for (q::GameObject* member : group->members()) {
        EXPECT_NE(std::find(world->m_levelObjects.begin() + static_cast<std::ptrdiff_t>(before),
                            world->m_levelObjects.end(), member),
                  world->m_levelObjects.end());
    }

    controller->selection().deselectAll();
    const size_t placed = world->m_levelObjects.size();
    EditorController::groupHooks() = {};
    controller->createObjectFromCatalogue(CatalogueEntry{q::ObjectType::GroupIcon, 0});
    EXPECT_EQ(world->m_levelObjects.size(), placed);
    EXPECT_TRUE(controller->selection().members().empty());
}

} // namespace
