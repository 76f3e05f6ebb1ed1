/*
 * Checks how file names become paths and bytes, by building small trees on disk and asking the
 * fixture's FileUtils object for them. The first tests set search folders, resolution folders and
 * a lookup dictionary, then compare the resolved path with the one the tree predicts. Later ones
 * read whole files and zip members, find the writable folder from the environment, and check which
 * names taken from data are refused. Resolved names are cached in the FileUtils object, so the
 * order of changing a file, changing a list and asking again decides what a test sees.
 */
#include "tests/support/FileTreeTest.h"
#include "tests/support/ScopedEnv.h"

#include "engine/core/base/EngineLog.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/core/files/FileUtils.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <memory>

using namespace engine;

namespace {

// Ends in a slash because the search path list holds its folders that way, so the result can be
// compared with list entries directly.
std::string workingFolder() {
    return std::filesystem::current_path().string() + "/";
}

// The bytes that were read, or "" when nothing was.
std::string bytesOf(const std::optional<Data>& data) {
    return data ? std::string(reinterpret_cast<const char*>(data->data()), data->size()) : std::string();
}

// A missing file and an empty one both give "" here. Tests that must tell them apart look at
// has_value() on the result of getFileData instead.
std::string readWhole(FileUtils* files, const std::string& name) {
    return bytesOf(files->getFileData(name, "rb"));
}

// The filenames text goes in unescaped, beside the metadata dictionary, so a caller passes a whole
// key and dict pair. Passing "" leaves a list that has a version but no filenames entry.
std::string lookupFile(const std::string& version, const std::string& filenames) {
    return "<plist version=\"1.0\"><dict>"
           "<key>metadata</key><dict><key>version</key><integer>" +
           version + "</integer></dict>" + filenames + "</dict></plist>";
}

class FileUtilsTest : public FileTreeTest {};

// Folders are the outer loop and resolutions the inner one. With A/x.png and B/hd/x.png present,
// A/hd/x.png is tried first and missed, then A/x.png matches, so the hd file in B is not reached.
TEST_F(FileUtilsTest, EveryResolutionIsTriedInAFolderBeforeTheNextFolder) {
    struct Case {
        std::vector<std::string> present;
        std::string name;
        std::string expected; // relative to the tree
    };
    const Case cases[] = {
        {{"A/hd/x.png", "A/x.png", "B/hd/x.png", "B/x.png"}, "x.png", "A/hd/x.png"},
        {{"A/x.png", "B/hd/x.png", "B/x.png"}, "x.png", "A/x.png"},
        {{"B/hd/x.png", "B/x.png"}, "x.png", "B/hd/x.png"},
        {{"B/x.png"}, "x.png", "B/x.png"},
        {{"B/hd/x.png", "A/x.png"}, "x.png", "A/x.png"},
        // The resolution folder comes before the name's own folder.
        {{"A/ui/hd/b.png", "A/hd/ui/b.png"}, "ui/b.png", "A/hd/ui/b.png"},
    };
    for (const Case& c : cases) {
        // Each case gets its own tree, so files from one case cannot satisfy the next. The
        // FileUtils object is shared, and setting the search paths below drops the answer cached
        // for the same name in the case before.
        TempTree t;
        for (const std::string& file : c.present)
            t.write(file, "x");
        files->setSearchPaths({t.path("A"), t.path("B")});
        files->setSearchResolutionsOrder({"hd/", ""});
        EXPECT_EQ(files->fullPathForFilename(c.name), t.path(c.expected)) << c.expected;
    }
}

// The cache holds the full path by name and is not checked against the disk again. Every step
// therefore changes the disk first, then makes one call and sees whether the answer moves between
// folder A and folder B.
TEST_F(FileUtilsTest, ResolvedNamesStayCachedUntilTheListsChangeOrAPurge) {
    tree.write("B/x.png", "b");
    files->setSearchPaths({tree.path("A"), tree.path("B")});
    EXPECT_EQ(files->fullPathForFilename("x.png"), tree.path("B/x.png"));

    // From here a fresh search would find A before B. The old answer surviving addSearchPath shows
    // that the call leaves the cache alone, while setSearchPaths with the same two folders drops
    // it.
    tree.write("A/x.png", "a");
    files->addSearchPath(tree.path("C"));
    EXPECT_EQ(files->fullPathForFilename("x.png"), tree.path("B/x.png")) << "addSearchPath keeps the cache";
    files->setSearchPaths({tree.path("A"), tree.path("B")});
    EXPECT_EQ(files->fullPathForFilename("x.png"), tree.path("A/x.png"));

    // The cached path now names a file that is gone, and it is still returned. Code that deletes
    // or adds files has to purge before it can rely on a new answer.
    std::filesystem::remove(tree.path("A/x.png"));
    EXPECT_EQ(files->fullPathForFilename("x.png"), tree.path("A/x.png")) << "still cached";
    files->purgeCachedEntries();
    EXPECT_EQ(files->fullPathForFilename("x.png"), tree.path("B/x.png"));

    tree.write("A/x.png", "a");
    files->setSearchResolutionsOrder({""});
    EXPECT_EQ(files->fullPathForFilename("x.png"), tree.path("A/x.png"));
    std::filesystem::remove(tree.path("A/x.png"));
    // Passing null still empties the cache, although no dictionary was set before. Without that
    // the removed file in A would be returned again.
    files->setFilenameLookupDictionary(nullptr);
    EXPECT_EQ(files->fullPathForFilename("x.png"), tree.path("B/x.png"));
}

// Folders are stored as absolute paths with a closing slash, and the root is added at the end when
// the given list lacks it. With root "/w/", the list {"data", "extra"} becomes {"/w/data/",
// "/w/extra/", "/w/"}.
TEST_F(FileUtilsTest, FolderListsAreNormalised) {
    const std::string root = workingFolder();
    using List = std::vector<std::string>;
    EXPECT_EQ(files->getSearchPaths(), List{root});
    EXPECT_EQ(files->getSearchResolutionsOrder(), List{""});

    files->setSearchPaths({});
    EXPECT_EQ(files->getSearchPaths(), List{root});
    files->setSearchPaths({"data", "extra"});
    EXPECT_EQ(files->getSearchPaths(), (List{root + "data/", root + "extra/", root}));
    // An empty entry becomes the root itself, so a caller can choose the root's place in the order
    // instead of having it last.
    files->setSearchPaths({"/abs", ""});
    EXPECT_EQ(files->getSearchPaths(), (List{"/abs/", root})) << "the root given once is not added again";

    // A single added folder goes after the root, not before it, so it is searched last. Removing a
    // folder that is not in the list changes nothing.
    files->addSearchPath("more");
    files->removeSearchPath("missing");
    EXPECT_EQ(files->getSearchPaths(), (List{"/abs/", root, root + "more/"}));
    // The argument is brought to the stored form before comparing, so "/abs" removes the entry
    // "/abs/".
    files->removeSearchPath("/abs");
    EXPECT_EQ(files->getSearchPaths(), (List{root, root + "more/"}));

    // Resolution folders follow the same pattern: a slash is added where missing, and the empty
    // entry, meaning the search folder itself, is appended unless the caller already placed it.
    files->setSearchResolutionsOrder({"hd", "hd2x/"});
    EXPECT_EQ(files->getSearchResolutionsOrder(), (List{"hd/", "hd2x/", ""}));
    files->setSearchResolutionsOrder({"", "hd"});
    EXPECT_EQ(files->getSearchResolutionsOrder(), (List{"", "hd/"}));
    // Unlike the setter, this call stores the text as given. That is why "hd" stands beside "hd/"
    // rather than being completed or dropped as a duplicate.
    files->addSearchResolutionsOrder("hd");
    EXPECT_EQ(files->getSearchResolutionsOrder(), (List{"", "hd/", "hd"}));
}

TEST_F(FileUtilsTest, LookupDictionaryRenamesNames) {
    tree.write("A/a.png", "a");
    tree.write("A/b.png", "b");
    tree.write("A/e.png", "e");
    // Version 1 is the one that is accepted. It maps a.png to b.png and e.png to an empty text,
    // while the version 2 list would map a.png to e.png, so each list leaves a different trace in
    // the result.
    tree.write("v1.plist", lookupFile("1", "<key>filenames</key><dict><key>a.png</key><string>b.png</string>"
                                           "<key>e.png</key><string></string></dict>"));
    tree.write("v2.plist", lookupFile("2", "<key>filenames</key><dict><key>a.png</key><string>e.png</string>"
                                           "</dict>"));
    tree.write("none.plist", lookupFile("1", ""));
    files->setSearchPaths({tree.path("A")});

    files->loadFilenameLookupDictionaryFromFile(tree.path("v2.plist"));
    EXPECT_EQ(files->fullPathForFilename("a.png"), tree.path("A/a.png")) << "other versions are ignored";

    files->loadFilenameLookupDictionaryFromFile(tree.path("v1.plist"));
    EXPECT_EQ(files->fullPathForFilename("a.png"), tree.path("A/b.png"));
    EXPECT_EQ(files->fullPathForFilename("e.png"), tree.path("A/e.png")) << "an empty value renames nothing";
    // The renamed name is joined to the folder of the second argument, with no search and no check
    // that the file exists. When that argument has no folder part, the name comes back alone.
    EXPECT_EQ(files->fullPathFromRelativeFile("a.png", "/x/y/sheet.plist"), "/x/y/b.png");
    EXPECT_EQ(files->fullPathFromRelativeFile("c.png", "sheet.plist"), "c.png");

    // Loading a list without filenames removes the earlier mapping instead of keeping it, so a.png
    // stands for itself again.
    files->loadFilenameLookupDictionaryFromFile(tree.path("none.plist"));
    EXPECT_EQ(files->fullPathForFilename("a.png"), tree.path("A/a.png")) << "no filenames: no lookup";
}

TEST_F(FileUtilsTest, NamesThatResolveWithoutASearch) {
    tree.makeFolder("A");
    tree.makeFolder("B/hd/sub");
    files->setSearchPaths({tree.path("A"), tree.path("B")});
    files->setSearchResolutionsOrder({"hd/", ""});

    // An absolute name is returned as it is, even when nothing exists there. A relative name that
    // is not found also comes back unchanged, so the returned text alone does not tell a caller
    // whether the file was found.
    EXPECT_EQ(files->fullPathForFilename("/no/such/file.png"), "/no/such/file.png");
    EXPECT_EQ(files->fullPathForFilename("missing.png"), "missing.png");
    // The length 8 keeps the zero byte and the text after it. Cut at the zero byte the name would
    // be "sub", which does resolve to a folder below, so getting the whole name back shows that no
    // cut took place.
    const std::string withNul("sub\0.png", 8);
    EXPECT_EQ(files->fullPathForFilename(withNul), withNul);
    // Folders count as existing files: the empty name finds the first folder.
    EXPECT_EQ(files->fullPathForFilename(""), tree.path("A/"));
    EXPECT_EQ(files->fullPathForFilename("sub"), tree.path("B/hd/sub"));
    EXPECT_TRUE(files->isFileExist(tree.path("B/hd")));
    EXPECT_FALSE(files->isFileExist(""));
}

// A and B hold names that differ only in case, and A holds both ui and UI, so the test needs a
// file system that distinguishes case.
TEST_F(FileUtilsTest, BackslashesAndCaseOfDataNames) {
    tree.write("A/ui/b.png", "slash");
    tree.write("A/UI/Button.png", "case");
    tree.write("A/x.png", "lower");
    tree.write("B/X.png", "exact");
    files->setSearchPaths({tree.path("A"), tree.path("B")});

    EXPECT_EQ(readWhole(files, "ui\\b.png"), "slash");
    EXPECT_EQ(files->fullPathForFilename("ui\\b.png"), tree.path("A/ui/b.png"));

    std::string log;
    // The sink writes into a local string, so it has to be cleared before that string goes out of
    // scope.
    engine::setEngineLogSink([&log](const char* line) { log += std::string(line) + "\n"; });
    EXPECT_EQ(readWhole(files, "ui/button.PNG"), "case");
    // The purge forces a second search that ignores case, yet the log expected below has one line
    // for this name. What has been reported is thus remembered apart from the cached paths.
    files->purgeCachedEntries();
    EXPECT_EQ(files->fullPathForFilename("ui/button.PNG"), tree.path("A/UI/Button.png"));
    // A/x.png would match if case were ignored, and A is searched first. The exact pass covers all
    // folders before case is ignored, so B/X.png is found and nothing is logged.
    EXPECT_EQ(files->fullPathForFilename("X.png"), tree.path("B/X.png")) << "an exact match anywhere wins";
    EXPECT_EQ(files->fullPathForFilename("ui/nothing.png"), "ui/nothing.png");
    engine::setEngineLogSink(nullptr);
    EXPECT_EQ(log, "FileUtils: \"ui/button.PNG\" was found as \"" + tree.path("A/UI/Button.png") +
                       "\" only by ignoring case\n");
}

TEST_F(FileUtilsTest, WholeFileReads) {
    tree.write("empty.bin", "");
    tree.write("text.txt", std::string("a\0b\n", 4));
    tree.write("keep.txt", "keep");
    tree.makeFolder("folder");
    files->setSearchPaths({tree.root});

    struct Case {
        std::string name;
        const char* mode;
        bool opens;
        std::string bytes;
    };
    // The opens flag separates an empty file, which gives a value of zero bytes, from a file that
    // gives no value. Text mode returns the same four bytes as binary mode: the zero byte and the
    // newline stay.
    const Case cases[] = {
        {"empty.bin", "rb", true, ""},
        {"text.txt", "rb", true, std::string("a\0b\n", 4)},
        {"text.txt", "rt", true, std::string("a\0b\n", 4)},
        {tree.path("text.txt"), "rb", true, std::string("a\0b\n", 4)},
        {"missing.txt", "rb", false, ""},
        {"folder", "rb", false, ""},
        {"keep.txt", "wb", false, ""}, // never opened for writing
    };
    for (const Case& c : cases) {
        const std::optional<Data> data = files->getFileData(c.name, c.mode);
        EXPECT_EQ(data.has_value(), c.opens) << c.name;
        EXPECT_EQ(bytesOf(data), c.bytes) << c.name;
    }
    // Opening with "wb" would have truncated the file, so its old content shows the mode was
    // turned down before any open.
    EXPECT_EQ(TempTree::read(tree.path("keep.txt")), "keep");

    String* text = String::createWithContentsOfFile("text.txt");
    ASSERT_NE(text, nullptr);
    // The file has four bytes, but the text object ends at the first zero byte, so only "a" is
    // left. Use getFileData for binary content.
    EXPECT_EQ(text->str(), "a");
    EXPECT_EQ(String::createWithContentsOfFile("missing.txt"), nullptr);
    String* empty = String::createWithContentsOfFile("empty.bin");
    ASSERT_NE(empty, nullptr) << "an empty file is an empty text, not a missing one";
    EXPECT_EQ(empty->str(), "");
}

// Method 0 stores the bytes uncompressed, Z_DEFLATED compresses them. The function returns void
// because the ASSERT macros need that. Members must be added one after another, since each is
// opened, written and closed within one call.
void addMember(zipFile archive, const char* name, const std::string& bytes, int method) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip(archive, name, &info, nullptr, 0, nullptr, 0, nullptr, method,
                                  Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(archive, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(archive), ZIP_OK);
}

TEST_F(FileUtilsTest, ZipMembers) {
    // 100000 bytes make a member too large to pass by luck in one small piece. The low byte of i *
    // 7 repeats every 256 bytes, and i >> 9 changes the pattern every 512: index 0 gives 0 and
    // index 512 gives 1, so blocks that are swapped or repeated show up.
    std::string big(100000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7) ^ (i >> 9));
    const std::string archivePath = tree.path("pack.zip");
    zipFile archive = zipOpen(archivePath.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(archive, nullptr);
    addMember(archive, "a.txt", "hello zip", Z_DEFLATED);
    addMember(archive, "dir/big.bin", big, Z_DEFLATED);
    addMember(archive, "empty.txt", "", Z_DEFLATED);
    addMember(archive, "stored.txt", "0123456789abcdef", 0);
    // Closing writes the archive's central directory, so it has to come before any read.
    ASSERT_EQ(zipClose(archive, nullptr), ZIP_OK);
    tree.write("not-a-zip.zip", "plain text");

    struct Case {
        std::string archive;
        std::string member;
        bool opens;
        std::string bytes;
    };
    const Case cases[] = {
        {archivePath, "a.txt", true, "hello zip"},
        {archivePath, "dir/big.bin", true, big},
        {archivePath, "empty.txt", true, ""},
        {archivePath, "stored.txt", true, "0123456789abcdef"},
        {archivePath, "A.TXT", false, ""}, // names are compared with case
        {archivePath, "missing", false, ""},
        {archivePath, "", false, ""},
        {"", "a.txt", false, ""},
        {tree.path("missing.zip"), "a.txt", false, ""},
        {tree.path("not-a-zip.zip"), "a.txt", false, ""},
    };
    for (const Case& c : cases) {
        const std::optional<Data> data = files->getFileDataFromZip(c.archive, c.member);
        EXPECT_EQ(data.has_value(), c.opens) << c.member;
        EXPECT_EQ(bytesOf(data), c.bytes) << c.member;
    }

    // A damaged member fails its CRC check instead of coming back wrong.
    std::string bytes = TempTree::read(archivePath);
    // The member was stored uncompressed, so its text can be found in the archive's raw bytes.
    // Changing "0" to "X" keeps every size the same and leaves only the checksum in disagreement.
    size_t at = bytes.find("0123456789abcdef");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'X';
    tree.write("damaged.zip", bytes);
    EXPECT_FALSE(files->getFileDataFromZip(tree.path("damaged.zip"), "stored.txt").has_value());
}

// An unset data home and an empty one both fall back to .local/share under the home folder. The
// folder is created on request, missing parents included, and a slash already at the end of the
// data home is not doubled.
TEST_F(FileUtilsTest, WritableFolderIsMadeUnderTheDataHome) {
    struct Case {
        const char* dataHome; // relative to the tree, or null for unset
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"xdg/nested", "home", "xdg/nested/Quillow/"},
        {"xdg/slash/", "home", "xdg/slash/Quillow/"},
        {nullptr, "home", "home/.local/share/Quillow/"},
        {"", "home", "home/.local/share/Quillow/"},
    };
    for (const Case& c : cases) {
        TempTree t;
        // An empty value stays empty instead of becoming the path of the tree, which would count
        // as a data home.
        std::string dataHome = c.dataHome && *c.dataHome ? t.path(c.dataHome) : std::string();
        std::string home = t.path(c.home);
        ScopedEnv setDataHome("XDG_DATA_HOME", c.dataHome ? dataHome.c_str() : nullptr);
        ScopedEnv setHome("HOME", home.c_str());
        std::string folder = files->getWritablePath();
        EXPECT_EQ(folder, t.path(c.expected));
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
        EXPECT_EQ(files->writablePathAlias(), folder);
    }
}

// Two calls must agree on one replacement folder and log one line between them. That line has to
// name both the folder in use and the one that could not be made, so a user can find the saved
// files.
TEST_F(FileUtilsTest, AnUnusableDataHomeIsReportedOnceWithTheFolderUsedInstead) {
    TempTree t;
    // A file where the data home's folder would have to be made.
    t.write("blocked", "not a folder");
    ScopedEnv setDataHome("XDG_DATA_HOME", t.path("blocked/share").c_str());
    std::vector<std::string> lines;
    setEngineLogSink([&lines](const char* line) { lines.emplace_back(line); });
    std::string first = files->getWritablePath();
    std::string second = files->getWritablePath();
    setEngineLogSink(nullptr);
    EXPECT_EQ(first, second);
    // ASSERT stops the test here when the line is missing, because the checks below index the
    // first entry.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(first), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(t.path("blocked/share/Quillow/")), std::string::npos) << lines[0];
}

// An empty result means refused or not found. The files outside really exist, so an empty result
// for them comes from the refusal and not from a missing file.
TEST_F(FileUtilsTest, DataNamesStayInsideTheDataAndWritableFolders) {
    tree.write("data/ok.png", "ok");
    tree.write("data/sub/x.png", "x");
    tree.write("data/..x.png", "dots");
    tree.write("outside/secret.png", "secret");
    tree.write("xdg/Quillow/save.dat", "save");
    // Both links sit inside the data folder and look alike by name. Only their targets differ: one
    // leaves the permitted folders, the other enters the writable one, so the decision has to
    // follow the link. An accepted name still keeps the link in its path.
    std::filesystem::create_directory_symlink(tree.path("outside"), tree.path("data/link"));
    std::filesystem::create_directory_symlink(tree.path("xdg/Quillow"), tree.path("data/saves"));
    ScopedEnv setDataHome("XDG_DATA_HOME", tree.path("xdg").c_str());
    files->setSearchPaths({tree.path("data")});
    Dictionary* lookup = Dictionary::create();
    lookup->setObject(String::create("../outside/secret.png"), "renamed.png");
    files->setFilenameLookupDictionary(lookup);

    struct Case {
        std::string name;
        std::string expected; // relative to the tree; empty when refused
    };
    // A ".." part is refused even where the path would end inside again, as in sub\..\ok.png,
    // whereas "..x.png" is an ordinary name. The name with a zero byte would match ok.png if it
    // were cut there.
    const Case cases[] = {
        {"ok.png", "data/ok.png"},
        {"sub/x.png", "data/sub/x.png"},
        {"sub\\x.png", "data/sub/x.png"},
        {"..x.png", "data/..x.png"},
        {"saves/save.dat", "data/saves/save.dat"}, // a link into the writable folder
        {"", ""},
        {"missing.png", ""},
        {"/etc/passwd", ""},
        {"\\etc\\passwd", ""},
        {"C:/x.png", ""},
        {"../outside/secret.png", ""},
        {"sub/../../outside/secret.png", ""},
        {"sub\\..\\ok.png", ""},
        {"..", ""},
        {std::string("ok.png\0.txt", 11), ""},
        {"link/secret.png", ""}, // a link out of the tree
        {"renamed.png", ""},     // the lookup dictionary leads out
    };
    for (const Case& c : cases) {
        // Empty has to stay empty, because joining it to the tree would give the tree's own path
        // instead of the sign for a refusal.
        std::string expected = c.expected.empty() ? "" : tree.path(c.expected);
        EXPECT_EQ(files->resolveDataName(c.name), expected) << c.name;
    }
}

// Names read from a data file that name a file beside it (a font's page): found or not, but never
// outside the data and writable folders, whichever way the name tries to leave.
TEST_F(FileUtilsTest, DataNamesBesideADataFileStayInsideTheDataAndWritableFolders) {
    tree.write("data/fonts/font.fnt", "font");
    tree.write("data/fonts/page.png", "page");
    tree.write("outside/secret.png", "secret");
    tree.write("outside/font.fnt", "font");
    tree.write("xdg/Quillow/levels/level.dat", "level");
    std::filesystem::create_directory_symlink(tree.path("outside"), tree.path("data/fonts/link"));
    ScopedEnv setDataHome("XDG_DATA_HOME", tree.path("xdg").c_str());
    files->setSearchPaths({tree.path("data")});
    Dictionary* lookup = Dictionary::create();
    // The mapping climbs two levels because it is applied from data/fonts, which puts it at the
    // existing file in outside.
    lookup->setObject(String::create("../../outside/secret.png"), "renamed.png");
    files->setFilenameLookupDictionary(lookup);

    struct Case {
        std::string name;
        std::string besideFile; // relative to the tree
        std::string expected;   // relative to the tree; empty when refused
    };
    // Unlike the form with one argument, a name that does not exist still gets a path here, as
    // missing.png and thumb.png show. The backslash stays in the returned path, but it counts as a
    // separator when ".." parts are looked for.
    const Case cases[] = {
        {"page.png", "data/fonts/font.fnt", "data/fonts/page.png"},
        {"missing.png", "data/fonts/font.fnt", "data/fonts/missing.png"},
        {"sub\\x.png", "data/fonts/font.fnt", "data/fonts/sub\\x.png"}, // the separator changes on opening
        {"thumb.png", "xdg/Quillow/levels/level.dat", "xdg/Quillow/levels/thumb.png"},
        {"", "data/fonts/font.fnt", ""},
        {"../fonts/page.png", "data/fonts/font.fnt", ""},
        {"..\\..\\outside\\secret.png", "data/fonts/font.fnt", ""},
        {"/etc/passwd", "data/fonts/font.fnt", ""},
        {"C:\\x.png", "data/fonts/font.fnt", ""},
        {std::string("page.png\0.txt", 12), "data/fonts/font.fnt", ""},
        {"link/secret.png", "data/fonts/font.fnt", ""}, // a link out of the tree
        {"renamed.png", "data/fonts/font.fnt", ""},     // the lookup dictionary leads out
        {"secret.png", "outside/font.fnt", ""},         // the data file itself lies outside
    };
    for (const Case& c : cases) {
        std::string expected = c.expected.empty() ? "" : tree.path(c.expected);
        EXPECT_EQ(files->resolveDataName(c.name, tree.path(c.besideFile)), expected) << c.name;
    }
}

} // namespace
