/*
 * Exercises the user groups as they pass between the index file, the data files beside it and the
 * list of definitions in memory. The fixture tests write an index into a temporary data folder,
 * load or delete through EditorFavorites, then compare the list with the files and the index text
 * left on disk. The index object is shared by the whole process, so it must be forgotten after its
 * file is rewritten and between tests. The choice of the next id and the icon size are checked as
 * plain calculations on tables of rows.
 */
#include "editor/groups/EditorFavorites.h"

#include "engine/core/files/FileUtils.h"
#include "services/levels/EditorLevelIndex.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// The user groups' files and "group" elements in a user folder of our own, without a world.
namespace {

class EditorFavoritesTest : public ::testing::Test {
protected:
    // The members are built before SetUp runs, so the data folder variable already points into the
    // tree when the file utilities and the index are next used.
    void SetUp() override {
        engine::FileUtils::purgeFileUtils();
        EditorLevelIndex::instance().forget();
    }
    void TearDown() override {
        EditorLevelIndex::instance().forget();
        engine::FileUtils::purgeFileUtils();
    }
    std::string data(const std::string& name) const { return tree.path("xdg/Quillow/data/" + name); }
    void writeData(const std::string& name, const std::string& bytes) {
        tree.write("xdg/Quillow/data/" + name, bytes);
    }
    // Forgetting comes after the write: an index object already read would otherwise go on
    // answering with the old elements.
    void useIndex(const std::string& groups) {
        writeData("editor_levels.xml", "<editor_levels/>\n<user_groups>" + groups + "</user_groups>\n");
        EditorLevelIndex::instance().forget();
    }
    std::string indexText() const { return TempTree::read(data("editor_levels.xml")); }
    // Both file names follow from the id, so id 2 gives saved_group_2.dat and saved_group_2.png.
    // The loader passes over elements that break this pattern.
    static std::string element(int32_t id) {
        const std::string n = std::to_string(id);
        return "<group id=\"" + n + "\" file=\"saved_group_" + n + ".dat\" image=\"saved_group_" + n +
               ".png\" tod_req=\"-1\" layer_mask=\"1\"/>";
    }
    // Ids come in list order, so comparisons check the order of loading as well as which groups
    // were loaded.
    std::vector<int32_t> loadedIds(const EditorFavorites& favourites) const {
        std::vector<int32_t> ids;
        for (const auto& definition : favourites.groups()) {
            ids.push_back(definition->userGroupId);
        }
        return ids;
    }
    bool exists(const std::string& path) const { return std::filesystem::exists(path); }

    // The tree must be declared before dataHome, whose initializer asks it for a path. Destruction
    // runs the other way, so the variable's guard goes before the folder does.
    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
};

TEST_F(EditorFavoritesTest, AGroupWhoseDataFileIsGoneLeavesTheIndexAndTheNextOneStillLoads) {
    useIndex(element(1) + element(2) + element(3));
    writeData("saved_group_1.dat", "one");
    // Group 2 gets an icon but no data file, and the missing data file alone is enough to drop it.
    writeData("saved_group_2.png", "icon of two");
    writeData("saved_group_3.dat", "three");
    EditorFavorites favourites;
    ASSERT_TRUE(favourites.loadUserGroups());
    EXPECT_EQ(loadedIds(favourites), (std::vector<int32_t>{1, 3}));
    // The dropped group leaves no gap: id 3 sits at position 1, right after id 1.
    const ObjectGroupDefinition& third = *favourites.groups()[1];
    EXPECT_EQ(third.category, 102);
    EXPECT_EQ(third.name, "saved_group_3.dat");
    EXPECT_EQ(third.imageFile, "saved_group_3.png");
    EXPECT_EQ(third.layerMask, 1);
    EXPECT_TRUE(third.showIcons);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(third.bytes.data()), third.bytes.size()), "three");

    // This reads the file itself, so it shows that loading also wrote the index back without the
    // dropped element.
    const std::string text = indexText();
    EXPECT_EQ(text.find("saved_group_2.dat"), std::string::npos) << text;
    EXPECT_NE(text.find("saved_group_3.dat"), std::string::npos) << text;
    EXPECT_TRUE(exists(data("saved_group_2.png"))) << "the icon of a dropped element stays";
}

// Elements naming files that their id does not give are passed over: loaded, kept or deleted
// through, they would reach files outside the data folder.
TEST_F(EditorFavoritesTest, AnElementNamingOtherFilesIsNeitherLoadedNorDeletedThrough) {
    tree.write("xdg/Quillow/x", "outside");
    tree.write("xdg/Quillow/data/other.dat", "other");
    // Each of the first three elements breaks the naming in its own way: a wrong data file, a
    // wrong image, and a wrong data file with no image. Two of them carry id 1 like the good
    // element, so a delete that matched by id alone could take the wrong one.
    useIndex("<group id=\"1\" file=\"../x\" image=\"saved_group_1.png\"/>"
             "<group id=\"1\" file=\"saved_group_1.dat\" image=\"../x\"/>"
             "<group id=\"2\" file=\"other.dat\"/>" +
             element(1));
    writeData("saved_group_1.dat", "one");
    writeData("saved_group_1.png", "icon");
    EditorFavorites favourites;
    favourites.loadUserGroups();
    ASSERT_EQ(loadedIds(favourites), (std::vector<int32_t>{1}));

    // The argument is a position in the loaded list, not an id. Position 0 holds the good element
    // with id 1.
    EXPECT_TRUE(favourites.deleteUserGroup(0, true));
    EXPECT_TRUE(exists(tree.path("xdg/Quillow/x")));
    EXPECT_TRUE(exists(data("other.dat")));
    EXPECT_FALSE(exists(data("saved_group_1.dat")));
    EXPECT_FALSE(exists(data("saved_group_1.png")));
    const std::string text = indexText();
    EXPECT_NE(text.find("../x"), std::string::npos) << "the foreign elements stay: " << text;
    EXPECT_NE(text.find("other.dat"), std::string::npos) << text;
    // The search spans both attributes because the foreign elements still contain
    // saved_group_1.dat and saved_group_1.png separately. Only the good element has the two side
    // by side.
    EXPECT_EQ(text.find("\"saved_group_1.dat\" image=\"saved_group_1.png\""), std::string::npos) << text;
}

TEST_F(EditorFavoritesTest, DeletingAGroupWhoseIconIsAlreadyGoneStillRemovesItsDataAndElement) {
    useIndex(element(1) + element(2));
    writeData("saved_group_1.dat", "one");
    writeData("saved_group_2.dat", "two");
    writeData("saved_group_2.png", "icon of two");
    EditorFavorites favourites;
    favourites.loadUserGroups();
    ASSERT_EQ(loadedIds(favourites), (std::vector<int32_t>{1, 2}));
    // The icon of group 1 was never written, yet the answer is still true. The definition keeps
    // position 0 afterwards, so the repeated call below meets the same group with its element
    // gone.
    EXPECT_TRUE(favourites.deleteUserGroup(0, true));
    EXPECT_FALSE(exists(data("saved_group_1.dat")));
    EXPECT_TRUE(exists(data("saved_group_2.png")));
    const std::string text = indexText();
    EXPECT_EQ(text.find("saved_group_1"), std::string::npos) << text;
    EXPECT_NE(text.find("saved_group_2.dat"), std::string::npos) << text;
    EXPECT_EQ(favourites.groups().size(), 2u) << "the definition stays until the next reload";
    // Its element is gone now: a second delete finds nothing.
    EXPECT_FALSE(favourites.deleteUserGroup(0, true));
}

// Which groups the delete refuses: out of range, built-in ones when only user groups may go, and
// built-in ones in any case (they have no element).
TEST_F(EditorFavoritesTest, OnlyUserGroupsCanBeDeleted) {
    useIndex(element(1));
    writeData("saved_group_1.dat", "one");
    EditorFavorites favourites;
    auto builtIn = std::make_unique<ObjectGroupDefinition>();
    // Loaded user groups carry category 102, so 101 makes this one count as built-in.
    builtIn->category = 101;
    favourites.appendGroup(std::move(builtIn));
    // Loading adds to the list and keeps what is there: the built-in group stays at position 0 and
    // the user group takes position 1.
    favourites.loadUserGroups();
    ASSERT_EQ(favourites.groups().size(), 2u);
    EXPECT_FALSE(favourites.deleteUserGroup(-1, false));
    // With two groups the last valid position is 1, so 2 is the first one past the end.
    EXPECT_FALSE(favourites.deleteUserGroup(2, false));
    EXPECT_FALSE(favourites.deleteUserGroup(0, true));
    EXPECT_FALSE(favourites.deleteUserGroup(0, false));
    EXPECT_TRUE(exists(data("saved_group_1.dat")));
    EXPECT_EQ(favourites.groupIcon(5), nullptr);
    EXPECT_EQ(favourites.groupTypeCounts(5), nullptr);
    // Only the list shrinks to the built-in group here; the user group's data file was checked
    // before this call.
    favourites.removeUserGroups();
    EXPECT_EQ(favourites.groups().size(), 1u);
}

TEST_F(EditorFavoritesTest, TheNextIdIsTheSmallestFreeOneUpToTwenty) {
    struct Row {
        std::vector<int32_t> used;
        int32_t next;
    };
    std::vector<int32_t> all;
    for (int32_t id = 1; id <= 20; ++id) {
        all.push_back(id);
    }
    std::vector<int32_t> allButTwelve = all;
    // Offset 11 is the twelfth entry, which holds id 12 because the ids start at 1.
    allButTwelve.erase(allButTwelve.begin() + 11);
    // The order of the elements does not matter: 4, 2, 1 still gives 3. An id above twenty takes
    // no place, so 21 and 1 give 2, and a full range gives -1.
    const Row rows[] = {
        {{}, 1}, {{1, 2, 4}, 3}, {{4, 2, 1}, 3}, {{2, 1, 3}, 4}, {{21, 1}, 2}, {all, -1}, {allButTwelve, 12},
    };
    for (const Row& row : rows) {
        std::string text = "<user_groups>";
        for (int32_t id : row.used) {
            text += "<group id=\"" + std::to_string(id) + "\"/>";
        }
        text += "</user_groups>";
        rapidxml::xml_document<char> document;
        // The parser works inside the string's own buffer and its nodes point into it, so the text
        // must outlive the document and may look cut up in a failure message.
        document.parse<0>(text.data());
        EXPECT_EQ(nextUserGroupId(document.first_node()), row.next) << text;
    }
}

// With every id in use nothing is written, not even the check files.
TEST_F(EditorFavoritesTest, SavingWithEveryIdInUseAnswersThreeAndWritesNothing) {
    std::string elements;
    for (int32_t id = 1; id <= 20; ++id) {
        elements += element(id);
    }
    useIndex(elements);
    const std::string before = indexText();
    // No object is needed to get this answer, since the save stops at the missing free id.
    EXPECT_EQ(saveUserGroup(nullptr, "saved_group"), 3);
    EXPECT_EQ(indexText(), before);
    EXPECT_FALSE(exists(tree.path("xdg/Quillow/cache/group_check.dat")));
    EXPECT_FALSE(exists(data("saved_group_21.dat")));
}

// About `budget` pixels with the box's aspect ratio; nothing for an empty box.
TEST(GroupIconSizeTest, TheIconKeepsThePixelBudgetAndTheAspectRatio) {
    struct Row {
        float w, h, budget;
        int32_t width, height;
    };
    // The sizes fit a scale of the square root of budget over area, with fractions cut off. For
    // 200 by 100 in 10000 the scale is about 0.707, giving 141.4 by 70.7 and so 141 by 70. Small
    // boxes grow as well: 64 by 64 in 20000 becomes 141 by 141.
    const Row rows[] = {
        {200, 100, 10000, 141, 70}, {200, 100, 20000, 200, 100}, {30, 70, 20000, 92, 216},
        {64, 64, 20000, 141, 141},  {1000, 1, 10000, 3162, 3},   {0, 50, 20000, 0, 0},
    };
    for (const Row& row : rows) {
        const GroupIconSize size = groupIconSize(row.w, row.h, row.budget);
        EXPECT_EQ(size.width, row.width) << row.w << " x " << row.h << " in " << row.budget;
        EXPECT_EQ(size.height, row.height) << row.w << " x " << row.h << " in " << row.budget;
    }
}

} // namespace
