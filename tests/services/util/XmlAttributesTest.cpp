/*
 * Parses one small document and runs the attribute readers, the colour helpers and the sibling
 * order test on its nodes. The readers differ in what a missing attribute gives: the caller's
 * default, or null from the plain text reader.
 */
#include "services/util/XmlAttributes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlAttributesTest, ReadingAttributes) {
    std::string text =
        "<root><item id=\"12\" Id=\"3\" scale=\"1.5\" empty=\"\" name=\"box\" r=\"300\" g=\"7\"/>"
        "<second/><third/></root>";
    rapidxml::xml_document<char> document;
    // The parser works in place and its nodes point into this string, so the text must stay alive
    // and unmoved while they are used.
    document.parse<0>(text.data());
    const XmlNode* item = document.first_node("root")->first_node("item");

    EXPECT_EQ(xmlIntAttribute(item, "id", -1), 12); // names match with case
    EXPECT_EQ(xmlIntAttribute(item, "ID", -1), -1);
    EXPECT_EQ(xmlIntAttribute(item, "name", -1), 0); // text that is no number reads as 0
    EXPECT_FLOAT_EQ(xmlFloatAttribute(item, "scale", 0.0f), 1.5f);
    EXPECT_FLOAT_EQ(xmlFloatAttribute(item, "missing", 2.5f), 2.5f);
    EXPECT_STREQ(xmlTextAttribute(item, "empty"), "");
    EXPECT_EQ(xmlTextAttribute(item, "missing"), nullptr);
    EXPECT_STREQ(xmlTextAttributeOr(item, "missing", "dflt"), "dflt");
    EXPECT_STREQ(xmlTextAttributeOr(item, "name", "dflt"), "box");

    Color3B color = xmlColorAttributes(item);
    // 300 does not fit in a byte and leaves 44; the missing b attribute reads as 0.
    EXPECT_EQ(color.r, 300 % 256); // kept in a byte
    EXPECT_EQ(color.g, 7);
    EXPECT_EQ(color.b, 0);

    // A quarter of the way from first to second: red is 0 + 0.25 × 200 = 50, green is 100 - 0.25 ×
    // 100 = 75.
    Color3B mixed = blendColors({0, 100, 255}, {200, 0, 255}, 0.25f);
    EXPECT_EQ(mixed.r, 50);
    EXPECT_EQ(mixed.g, 75);
    EXPECT_EQ(mixed.b, 255);

    const XmlNode* second = item->next_sibling();
    const XmlNode* third = second->next_sibling();
    EXPECT_TRUE(isLaterSibling(third, item));
    EXPECT_TRUE(isLaterSibling(second, item));
    EXPECT_FALSE(isLaterSibling(item, third));
    // The order is strict, so a node is not later than itself.
    EXPECT_FALSE(isLaterSibling(item, item));
}

} // namespace
