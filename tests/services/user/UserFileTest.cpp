/*
 * Checks how a name and a location become the path of a user file, and how UserFile opens,
 * measures and closes one. Names that could lead out of the data or cache folder get an empty
 * path, and open refuses them too. XDG_DATA_HOME points into a temporary tree, so the folders
 * start out missing. The last test covers directory creation and the performance class, which
 * lives in a shared DeviceProfile and has to be put back after a change.
 */
#include "services/user/UserFile.h"
#include "services/user/DeviceProfile.h"
#include "services/user/UserFolder.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class UserFileTest : public ::testing::Test {
protected:
    // Has to come first: the variable and the folder path below are both built from it.
    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    std::string folder = tree.path("xdg/Quillow/");
};

TEST_F(UserFileTest, PathsOfEachLocation) {
    EXPECT_EQ(userDataFolder(), folder);
    struct Case {
        UserFileLocation location;
        std::string path;
    };
    // For userFilePath userFileUnchanged is just another cache location; it is UserFile::open that
    // takes the name as a whole path then.
    const Case cases[] = {
        {userFileInData, folder + "data/config.ini"},
        {userFileInCache, folder + "cache/config.ini"},
        {userFileUnchanged, folder + "cache/config.ini"}, // any other location is the cache
        {static_cast<UserFileLocation>(7), folder + "cache/config.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(userFilePath("config.ini", c.location), c.path) << c.location;
    // Asking for the paths above was enough to create both folders.
    EXPECT_TRUE(std::filesystem::is_directory(folder + "data"));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "cache"));
}

TEST_F(UserFileTest, NamesThatLeaveTheFolderAreRefused) {
    // A real file for "../secret" to reach, so a refusal cannot be mistaken for a missing file and
    // a wrong removal shows at the end.
    tree.write("xdg/Quillow/secret", "outside data/");
    // The length 3 keeps the zero byte in the last name; without it the string would end there and
    // be a plain "a".
    for (const std::string& name : std::initializer_list<std::string>{"../secret", "a/b", "a\\b", "..", ".",
                                                                      "", std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(userFilePath(name, userFileInData), "");
        UserFile file;
        EXPECT_FALSE(file.open(name, userFileRead, userFileInData));
        EXPECT_FALSE(file.open(name, userFileReadWrite, userFileInCache));
        removeUserFile(name, userFileInData);
    }
    EXPECT_TRUE(std::filesystem::exists(folder + "secret"));
}

TEST_F(UserFileTest, OpenModes) {
    UserFile file;
    EXPECT_FALSE(file.open("level.dat", userFileRead, userFileInCache));
    EXPECT_EQ(file.size, 0);

    // Read and write of a missing file creates it empty.
    ASSERT_TRUE(file.open("level.dat", userFileReadWrite, userFileInCache));
    EXPECT_EQ(file.size, 0);
    EXPECT_TRUE(std::filesystem::exists(folder + "cache/level.dat"));
    // Goes through the C stream, which may hold the bytes back until the close below.
    std::fputs("12345", file.file);
    file.close();
    file.close(); // twice is harmless
    EXPECT_EQ(file.file, nullptr);

    // Read and write of an existing one keeps its content and measures it.
    ASSERT_TRUE(file.open("level.dat", userFileReadWrite, userFileInCache));
    EXPECT_EQ(file.size, 5);
    // Measuring has to leave the position at the start, or this would not read the first byte.
    EXPECT_EQ(std::fgetc(file.file), '1');

    // Writing truncates and leaves the size as it was.
    ASSERT_TRUE(file.open("level.dat", userFileWrite, userFileInCache));
    EXPECT_EQ(file.size, 5);
    file.close();
    EXPECT_EQ(std::filesystem::file_size(folder + "cache/level.dat"), 0u);

    // Any other location takes the name as the path.
    std::string path = tree.write("elsewhere.txt", "abc");
    ASSERT_TRUE(file.open(path, userFileRead, userFileUnchanged));
    EXPECT_EQ(file.size, 3);
    file.close();

    removeUserFile("level.dat", userFileInCache);
    EXPECT_FALSE(std::filesystem::exists(folder + "cache/level.dat"));
    removeUserFile("level.dat", userFileInCache); // a missing file is ignored
}

TEST_F(UserFileTest, DirectoriesAndDeviceProfile) {
    // True means that this call made the directory, so the second call answers false although the
    // directory is there.
    EXPECT_TRUE(createDirectoryIfMissing(tree.path("new")));
    EXPECT_FALSE(createDirectoryIfMissing(tree.path("new")));

    // The defaults before the launch sets the desktop's values.
    EXPECT_EQ(DeviceProfile::instance().performanceClass, 3);
    EXPECT_FALSE(isPoorPerformanceDevice());
    DeviceProfile::instance().performanceClass = 0;
    EXPECT_TRUE(isPoorPerformanceDevice());
    DeviceProfile::instance().performanceClass = 1;
    EXPECT_TRUE(isMediumPerformanceDevice());
    // A failed EXPECT does not end the test, so this line still restores the value for later tests
    // in the same process.
    DeviceProfile::instance().performanceClass = 3;
}

} // namespace
