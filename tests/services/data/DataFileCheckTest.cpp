/*
 * Runs the startup check of the data files against a table of recorded digests, inside a temporary
 * tree. Each case ships three files, alters the tree, runs the check and compares its return
 * value, the global verdict and message, and the message boxes caught by a recorder. That state
 * outlives a single check, so it is reset around each test and again before each case. The last
 * test leaves the made-up files aside and compares the built table with the real data folder.
 */
#include "services/data/DataFileCheck.h"

#include "platform/MessageBox.h"
#include "services/digest/Sha512Hasher.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Works in <tree>/game/bin, so that "Resources/" is <tree>/game/bin/Resources/ and
// "../../Resources/" is <tree>/Resources/.
class DataFileCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetDataFileCheck();
        m_previous = std::filesystem::current_path();
        // The check looks for its files relative to the working directory, so the process has to
        // move into the tree; the old directory is saved first for TearDown.
        std::filesystem::current_path(tree.makeFolder("game/bin"));
        platform::setMessageBoxRecorder(
            [this](const char* title, const char* message) { boxes.emplace_back(title, message); });
    }
    void TearDown() override {
        // The recorder holds a pointer to this fixture, so it must go before the fixture does, or
        // a later box would write into a destroyed vector.
        platform::setMessageBoxRecorder(nullptr);
        std::filesystem::current_path(m_previous);
        resetDataFileCheck();
    }

    // Ships a file in "Resources/" and records its digest in the table.
    void ship(const std::string& name, const std::string& bytes) {
        tree.write("game/bin/Resources/" + name, bytes);
        // The digest comes from the bytes as shipped. A case that later writes through the tree
        // changes only the file, and the two then disagree.
        dataFileDigests()[name] = hasher.hashString(bytes);
    }

    TempTree tree;
    Sha512Hasher hasher;
    std::vector<std::pair<std::string, std::string>> boxes;

private:
    std::filesystem::path m_previous;
};

TEST_F(DataFileCheckTest, Cases) {
    const std::string modified = " has been modified. Progress is not saved.";
    struct Case {
        const char* name;
        std::function<void(TempTree&)> alter; // after shipping a.xml, b.xml and c.xml
        std::string message;                  // empty: the check passes
    };
    const Case cases[] = {
        {"all match", [](TempTree&) {}, ""},
        {"missing", [](TempTree& t) { std::filesystem::remove(t.path("game/bin/Resources/b.xml")); },
         "File: b.xml not found. Progress is not saved."},
        {"one changed byte", [](TempTree& t) { t.write("game/bin/Resources/b.xml", "contenT of b"); },
         "File: b.xml" + modified},
        {"only under ../../Resources",
         [](TempTree& t) {
             std::filesystem::remove(t.path("game/bin/Resources/c.xml"));
             // These are the very bytes that ship recorded, so the copy in the second folder
             // satisfies the check.
             t.write("Resources/c.xml", "content of c");
         },
         ""},
        {"altered under ../../Resources",
         [](TempTree& t) {
             std::filesystem::remove(t.path("game/bin/Resources/c.xml"));
             t.write("Resources/c.xml", "content of C");
         },
         "File: c.xml" + modified},
        {"two altered: the first in name order",
         [](TempTree& t) {
             // Written in reverse order, so that naming b.xml shows the order of names at work and
             // not that of the writes.
             t.write("game/bin/Resources/c.xml", "x");
             t.write("game/bin/Resources/b.xml", "y");
         },
         "File: b.xml" + modified},
        {"empty file", [](TempTree& t) { t.write("game/bin/Resources/a.xml", ""); },
         "File: a.xml" + modified},
        {"a folder in place of the file",
         [](TempTree& t) {
             std::filesystem::remove(t.path("game/bin/Resources/a.xml"));
             t.makeFolder("game/bin/Resources/a.xml");
         },
         "File: a.xml not found. Progress is not saved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a box shown for one failing case would keep the next failing case from
        // showing its own.
        resetDataFileCheck();
        boxes.clear();
        std::filesystem::remove_all(tree.path("game/bin/Resources"));
        // A good c.xml left here by an earlier case could stand in for one that a later case
        // removes.
        std::filesystem::remove_all(tree.path("Resources"));
        for (const char* name : {"a.xml", "b.xml", "c.xml"})
            ship(name, std::string("content of ") + name[0]);
        c.alter(tree);

        bool passes = c.message.empty();
        EXPECT_EQ(checkDataFilesAtStartup(hasher), passes);
        EXPECT_EQ(saveCorrupted, !passes);
        // After a pass the message is the general text, not an empty string.
        EXPECT_EQ(dataCheckMessage, passes ? "Files have been modified. Progress is not saved." : c.message);
        std::vector<std::pair<std::string, std::string>> expected;
        if (!passes)
            expected.emplace_back("Quillow", c.message);
        EXPECT_EQ(boxes, expected);

        // A second failure (the save reader's, say) shows no second box.
        showDataErrorBoxOnce();
        // One box in either case: after a pass this call shows the first, and after a failure the
        // check has already shown it, so the count stays at 1.
        EXPECT_EQ(boxes.size(), passes ? 1u : expected.size());
    }
}

// The table the build records holds the digests of the files our data folder ships, no others.
TEST_F(DataFileCheckTest, TheRecordedTableMatchesOurDataFolder) {
    buildDataFileDigestTable();
    // The path starts from QUILLOW_FIXTURES because SetUp has moved the working directory into the
    // temporary tree.
    for (const auto& [name, digest] : dataFileDigests())
        EXPECT_EQ(hasher.hashFile(std::string(QUILLOW_FIXTURES) + "/../../data/Resources/" + name), digest)
            << name;
}

} // namespace
