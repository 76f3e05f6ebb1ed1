/*
 * Checks the nesting count that guards the XML parser, and the parse call that uses it. The parser
 * descends recursively, so deep text has to be refused before it starts; the count must therefore
 * agree with the parser on what is an element. The tests cover exact depths, both sides of the
 * limit, odd declarations in front of deep text, and malformed input.
 */
#include "services/util/XmlText.h"
#include "tests/support/NestedText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlTextTest, NestingIsCountedAsTheParserDescends) {
    struct Case {
        const char* text;
        size_t depth;
    };
    const Case cases[] = {
        {"", 0},
        {"<r/>", 1},
        {"<r><a/><b></b></r>", 2},
        {"<r><a><b x=\"1\"/></a></r>", 3},
        // Markup that holds no element: comments, CDATA, instructions, declarations.
        {"<?xml version=\"1.0\"?><!-- <a><a><a> --><r><![CDATA[<b><b><b>]]></r>", 1},
        {"<!DOCTYPE r [<!ELEMENT r ANY><!ENTITY e \"<x>\">]><r/>", 1},
        // ">" and "/>" inside quoted values close nothing.
        {"<r a=\"/>\" b='>'><c/></r>", 2},
    };
    // The limit of 100 is above every depth in the table, so the counts are exact and not cut
    // short.
    for (const Case& c : cases)
        EXPECT_EQ(xmlNestingDepth(c.text, 100), c.depth) << c.text;
}

TEST(XmlTextTest, TextNestedPastTheLimitIsRefusedWithoutParsing) {
    struct Case {
        size_t depth;
        bool parses;
    };
    // The first two rows sit on either side of the limit, which is itself still allowed; the third
    // is deep enough to threaten the stack if the parser were let loose on it.
    const Case cases[] = {{kXmlNestingLimit, true}, {kXmlNestingLimit + 1, false}, {300000, false}};
    for (const Case& c : cases) {
        std::string text = nestedText("<a>", "</a>", c.depth);
        rapidxml::xml_document<char> document;
        std::string error;
        EXPECT_EQ(parseXmlText(document, text.data(), &error), c.parses) << c.depth;
        EXPECT_EQ(document.first_node() != nullptr, c.parses) << c.depth;
        if (!c.parses) {
            EXPECT_NE(error.find("nest deeper"), std::string::npos) << error;
        }
    }
}

// Whatever a declaration holds, the elements after it are counted as the parser will descend into
// them: a declaration read further than the parser reads it would hide them.
TEST(XmlTextTest, ElementsAfterAnyDeclarationAreCountedAsTheParserReadsIt) {
    // The last four only resemble a DOCTYPE, CDATA or comment opening and hold a "[" that is never
    // closed. A count that waited for the matching bracket would swallow the 50000 elements behind
    // it and report no nesting.
    const char* declarations[] = {
        "<!-- > [ -->",
        "<![CDATA[ > [ ]]>",
        "<?pi [ > ?>",
        "<!DOCTYPE r>",
        "<!DOCTYPE r [<!ENTITY e \"]>\">]>",
        "<!DOCTYPE\tr [[>]]>",
        "<!X[>",
        "<![X>",
        "<!DOCTYPEX [>",
        "<!-x [>",
    };
    for (const char* declaration : declarations) {
        std::string text = declaration + nestedText("<a>", "</a>", 50000);
        // Past the limit only the fact of exceeding it matters, so the exact count is not
        // compared.
        EXPECT_GT(xmlNestingDepth(text.c_str(), kXmlNestingLimit), kXmlNestingLimit) << declaration;
        rapidxml::xml_document<char> document;
        std::string error;
        EXPECT_FALSE(parseXmlText(document, text.data(), &error)) << declaration;
        EXPECT_NE(error.find("nest deeper"), std::string::npos) << declaration << ": " << error;
    }
}

TEST(XmlTextTest, TextThatIsNotWellFormedIsRefused) {
    for (const char* text : {"<r>", "<r></s", "<r a=1/>", "< r/>"}) {
        // Parsing writes into its buffer, so the string literal needs a modifiable copy.
        std::string copy = text;
        rapidxml::xml_document<char> document;
        std::string error;
        EXPECT_FALSE(parseXmlText(document, copy.data(), &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        // A refused text must leave no partial tree behind in the document.
        EXPECT_EQ(document.first_node(), nullptr) << text;
    }
}

} // namespace
