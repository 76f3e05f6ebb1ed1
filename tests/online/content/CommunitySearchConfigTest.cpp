/*
 * Checks how the last community search, its text and filter switches, is kept in an XML file in
 * the user's data folder and read back. The fixture points XDG_DATA_HOME at a temporary tree, so a
 * test can plant a file, call load() and compare the document, the saved search and the file's
 * exact text. load() has to come before saveSearchSettings(), which does nothing while there is no
 * document. The switches are bits: 1 level name, 2 author name, 4 sp, 8 coop and 16 mp.
 */
#include "online/content/CommunitySearchConfig.h"

#include "services/user/ReplaceUserFile.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

class CommunitySearchConfigTest : public ::testing::Test {
protected:
    // The write function is set through a free function and not held by the fixture, so the
    // failing one that a test installs would otherwise stay in force for the tests after it.
    ~CommunitySearchConfigTest() override { setReplaceUserFileWrite(nullptr); }

    std::string filePath() const { return tree.path("xdg/Quillow/data/community_config.xml"); }
    void writeFile(const std::string& text) const {
        tree.write("xdg/Quillow/data/community_config.xml", text);
    }
    std::string readFile() const { return TempTree::read(filePath()); }

    // The search flag matters: saveSearchSettings() ignores a feed whose flags are 1 | 4 instead.
    static OnlineFeed search(const std::string& keyword, int32_t filterBits) {
        OnlineFeed feed;
        feed.text = keyword;
        feed.filterBits = filterBits;
        feed.flags = OnlineFeed::searchFlag;
        return feed;
    }

    TempTree tree;
    // Members are built in the order declared: tree first, because its path is needed here, then
    // the variable, then config, which therefore never exists without the redirected data folder.
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    CommunitySearchConfig config;
};

TEST_F(CommunitySearchConfigTest, AFirstStartWritesTheFileWithOnlyTheRoot) {
    config.load();
    ASSERT_NE(config.root(), nullptr);
    EXPECT_STREQ(config.root()->name(), "community_config");
    EXPECT_EQ(readFile(), "<community_config/>\n\n");
    EXPECT_EQ(config.savedSearch().flags, 1);

    // Loaded once: a file written afterwards is not read.
    writeFile("<community_config><search search_string=\"later\"/></community_config>");
    config.load();
    EXPECT_EQ(config.savedSearch().text, "");
}

TEST_F(CommunitySearchConfigTest, TheSearchElementBecomesTheSavedSearch) {
    struct Case {
        const char* name;
        const char* element;
        const char* keyword;
        int32_t filterBits;
    };
    // In the first row 1 + 2 + 4 + 8 + 16 gives 31. A missing search_string reads as ERROR, while
    // one that is present but empty stays empty.
    const Case cases[] = {
        {"every switch on",
         R"(<search search_string="clones" filter_level_name="1" filter_author_name="1" )"
         R"(filter_sp="1" filter_coop="1" filter_mp="1"/>)",
         "clones", 31},
        {"no keyword reads ERROR", R"(<search filter_sp="1"/>)", "ERROR", 4},
        {"any other number counts as on", R"(<search search_string="" filter_sp="2" filter_mp="-1"/>)", "",
         4 | 16},
        {"0, a word and a missing switch are off",
         R"(<search search_string="a&amp;b" filter_level_name="0" filter_author_name="x" filter_coop=""/>)",
         "a&b", 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        writeFile(std::string("<community_config>") + row.element + "</community_config>");
        // A new object for each row, since load() reads the file only once per object.
        CommunitySearchConfig read;
        read.load();
        EXPECT_EQ(read.savedSearch().flags, 6);
        EXPECT_EQ(read.savedSearch().text, row.keyword);
        EXPECT_EQ(read.savedSearch().filterBits, row.filterBits);
    }
}

TEST_F(CommunitySearchConfigTest, ABrokenFileIsMadeAnew) {
    for (const char* broken : {"<community_config><search search_string=\"x\"", "", "not xml at all <<"}) {
        SCOPED_TRACE(broken);
        writeFile(broken);
        CommunitySearchConfig read;
        read.load();
        ASSERT_NE(read.root(), nullptr);
        // The replacement root is empty: nothing of the half-written search is rescued.
        EXPECT_EQ(read.root()->first_node(), nullptr);
        EXPECT_EQ(readFile(), "<community_config/>\n\n");
        EXPECT_EQ(read.savedSearch().flags, 1);
    }
}

TEST_F(CommunitySearchConfigTest, SavingASearchWritesTheElementAndTheSavedSearch) {
    config.load();
    // 64 belongs to none of the five switches, so of these bits only 1 | 8 reach the file and the
    // saved search.
    OnlineFeed feed = search("big <level>", 1 | 8 | 64);
    config.saveSearchSettings(feed);
    EXPECT_EQ(readFile(),
              "<community_config>\n\t<search search_string=\"big &lt;level&gt;\" filter_level_name=\"1\" "
              "filter_author_name=\"0\" filter_sp=\"0\" filter_coop=\"1\" filter_mp=\"0\"/>\n"
              "</community_config>\n\n");
    EXPECT_EQ(config.savedSearch().text, "big <level>");
    EXPECT_EQ(config.savedSearch().filterBits, 1 | 8);
    // The 1 from starting without a search stays and 6 is added. A config that reads the element
    // from the file has 6 alone, as next shows below.
    EXPECT_EQ(config.savedSearch().flags, 1 | 6);

    // A second search changes the element in place.
    config.saveSearchSettings(search("other", 16));
    const rapidxml::xml_node<char>* element = config.root()->first_node("search");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->next_sibling(), nullptr);
    EXPECT_STREQ(element->first_attribute("search_string")->value(), "other");
    EXPECT_STREQ(element->first_attribute("filter_mp")->value(), "1");

    CommunitySearchConfig next;
    next.load();
    EXPECT_EQ(next.savedSearch().text, "other");
    EXPECT_EQ(next.savedSearch().filterBits, 16);
    EXPECT_EQ(next.savedSearch().flags, 6);
}

TEST_F(CommunitySearchConfigTest, AnExistingElementKeepsItsAttributesAndGetsTheMissingOnes) {
    writeFile(R"(<community_config><search filter_mp="1" extra="kept"/></community_config>)");
    config.load();
    config.saveSearchSettings(search("word", 2));
    // filter_mp keeps its place but turns to 0, because the new bits hold only 2, the author
    // switch. The unknown attribute survives, and the missing ones are appended behind it.
    EXPECT_EQ(readFile(),
              "<community_config>\n\t<search filter_mp=\"0\" extra=\"kept\" search_string=\"word\" "
              "filter_level_name=\"0\" filter_author_name=\"1\" filter_sp=\"0\" filter_coop=\"0\"/>\n"
              "</community_config>\n\n");
}

TEST_F(CommunitySearchConfigTest, SavingWhileTheFeedIsNoSearchChangesNothing) {
    writeFile(R"(<community_config><search search_string="old" filter_sp="1"/></community_config>)");
    config.load();
    const std::string fileBefore = readFile();
    const std::vector<unsigned char> documentBefore = config.printed();
    OnlineFeed list = search("new", 31);
    list.flags = 1 | 4;
    config.saveSearchSettings(list);
    EXPECT_EQ(readFile(), fileBefore);
    EXPECT_EQ(config.printed(), documentBefore);
    EXPECT_EQ(config.savedSearch().text, "old");

    // Without a document nothing is saved either.
    CommunitySearchConfig unloaded;
    unloaded.saveSearchSettings(search("new", 31));
    EXPECT_EQ(unloaded.root(), nullptr);
    EXPECT_EQ(readFile(), fileBefore);
}

TEST_F(CommunitySearchConfigTest, AFileThatCannotBeWrittenKeepsTheNewSearchForTheRun) {
    writeFile(R"(<community_config/>)");
    config.load();
    setReplaceUserFileWrite([](int, const void*, size_t) -> ssize_t {
        errno = EIO;
        return -1;
    });
    config.saveSearchSettings(search("kept", 4));
    // The planted text has no line breaks at its end, unlike a file the config writes, so an exact
    // match shows that it was not rewritten.
    EXPECT_EQ(readFile(), "<community_config/>");
    EXPECT_EQ(config.savedSearch().text, "kept");
    ASSERT_NE(config.root()->first_node("search"), nullptr);

    // A first start whose file cannot be made leaves no document.
    std::filesystem::remove(filePath());
    // The failing write function is still installed here, so load() finds no file and cannot
    // create one.
    CommunitySearchConfig unwritable;
    unwritable.load();
    EXPECT_EQ(unwritable.root(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(filePath()));
}

} // namespace
