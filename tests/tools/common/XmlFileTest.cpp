#include "tools/common/XmlFile.h"

#include "tests/support/NestedText.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

namespace {

struct XmlFileCase {
    const char* name;
    std::string contents; // empty: no file at all
    bool readable;
    const char* errorPart;
};

// The tools read definition files a user may have damaged: every failure is a message naming the
// file, never a crash, and a file nested far deeper than any definition file is refused before the
// parser descends into it.
TEST(ReadXmlDocumentTest, ReadsGoodFilesAndNamesTheFileOfEveryFailure) {
    const XmlFileCase cases[] = {
        {"good", "<obstacles><rest><obstacle id=\"3\"/></rest></obstacles>", true, ""},
        {"missing", "", false, "cannot read"},
        {"cut short", "<obstacles><rest>", false, "is not well-formed"},
        {"nested 300000 deep", nestedText("<a>", "</a>", 300000), false, "nest deeper"},
    };
    for (const XmlFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const std::filesystem::path file = tree.path("obstacles.xml");
        if (!c.contents.empty())
            tree.write("obstacles.xml", c.contents);
        std::vector<char> text;
        rapidxml::xml_document<char> document;
        std::string error;
        EXPECT_EQ(tools::readXmlDocument(file, text, document, error), c.readable);
        if (c.readable) {
            ASSERT_NE(document.first_node(), nullptr);
            EXPECT_STREQ(document.first_node()->name(), "obstacles");
        } else {
            EXPECT_EQ(document.first_node(), nullptr);
            EXPECT_NE(error.find(file.string()), std::string::npos) << error;
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
    }
}

} // namespace
