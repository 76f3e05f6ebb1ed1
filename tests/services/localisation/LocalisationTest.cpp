#include "services/localisation/Localisation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class LocalisationTest : public ::testing::Test {
protected:
    void SetUp() override { resetLocalizations(); }
    void TearDown() override { resetLocalizations(); }

    static bool load(const std::string& text) { return loadLocalizations(text.data(), text.size()); }
};

TEST_F(LocalisationTest, KeyHash) {
    struct Case {
        const char* key;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", 0},
        {"A", 65},
        {"AB", 65 * 31 + 66},
        {"AB\nanything", 65 * 31 + 66}, // the hash stops at a newline
        {"\xC3", 0xFFFFFFC3u},          // bytes above 127 count as negative
        {"\xC3\xA9", 0xFFFFFFC3u * 31u + 0xFFFFFFA9u},
        {"POP_EXIT_GAME", 1840264677u}, // wraps modulo 2^32
    };
    for (const Case& c : cases)
        EXPECT_EQ(localizationKeyHash(c.key), c.hash) << c.key;
}

TEST_F(LocalisationTest, Columns) {
    ASSERT_TRUE(load(R"({
        "_quillow_locales": ["en", "xx", "fr", "de"],
        "GREETING": ["Hello\r\nthere\r", "overwrite?", "Bonjour", "Hallo"],
        "SHORT": ["Only English"],
        "NULLS": [null, null, true, false],
        "NUMBER": [12],
        "NESTED": [["a"], "x", {"b": 1}],
        "NOT_AN_ARRAY": "text"
    })"));

    EXPECT_EQ(localizedText("GREETING"), "Hello\nthere"); // carriage returns removed
    EXPECT_EQ(localizedText("SHORT"), "Only English");
    EXPECT_EQ(localizedText("NUMBER"), "12");
    EXPECT_EQ(localizedText("NESTED"), "");
    EXPECT_TRUE(hasLocalizedText("NOT_AN_ARRAY"));
    EXPECT_EQ(localizedText("NOT_AN_ARRAY"), "");
    EXPECT_TRUE(hasLocalizedText("_quillow_locales")); // stored like any member
    EXPECT_EQ(localizedText("_quillow_locales"), "en");
    EXPECT_TRUE(hasLocalizedText("SHORT\nwith more"));

    currentLanguage = 1; // French: the column of code "xx" did not replace English or fill French
    EXPECT_EQ(localizedText("GREETING"), "Bonjour");
    EXPECT_EQ(localizedText("SHORT"), "Only English"); // the French text is empty
    currentLanguage = 3;
    EXPECT_EQ(localizedText("GREETING"), "Hallo");
    EXPECT_EQ(localizedText("NULLS"), "false");
    currentLanguage = 1;
    EXPECT_EQ(localizedText("NULLS"), "true");
    currentLanguage = 0;
    EXPECT_EQ(localizedText("NULLS"), "");

    // A second table adds to the first; a member overwrites the texts its columns carry.
    ASSERT_TRUE(load(R"({"_quillow_locales": ["fr"], "GREETING": ["Salut"]})"));
    EXPECT_EQ(localizedText("GREETING"), "Hello\nthere");
    currentLanguage = 1;
    EXPECT_EQ(localizedText("GREETING"), "Salut");
}

TEST_F(LocalisationTest, WithoutTheLocaleListTheFirstColumnIsTheEnglishText) {
    // Without the list no column names its language: the first is English, the others fill nothing
    // (they cannot write over the English text either).
    ASSERT_TRUE(load(R"({"TITLE": ["Title", "Titre", "Titel"], "ONE": ["One"]})"));
    EXPECT_EQ(localizedText("TITLE"), "Title");
    EXPECT_EQ(localizedText("ONE"), "One");
    currentLanguage = 1;
    EXPECT_EQ(localizedText("TITLE"), "Title");
    currentLanguage = 0;
}

// Every language shows a text for every key that has one in English: where its own is empty (a
// short row, an empty string, null) the English text stands in; where the English text is empty
// too, the label stays empty.
TEST_F(LocalisationTest, AnEmptyTextReadsInEnglish) {
    ASSERT_TRUE(load(R"({
        "_quillow_locales": ["en", "ru", "fr"],
        "BACK": ["Back", "Назад", ""],
        "PLAY": ["Play", null],
        "SHORT": ["Short"],
        "BLANK": ["", "Пусто", ""]
    })"));
    struct Case {
        int32_t language;
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {0, "BACK", "Back"},  {9, "BACK", "Назад"}, {1, "BACK", "Back"},    {3, "BACK", "Back"},
        {9, "PLAY", "Play"},  {7, "PLAY", "Play"},  {12, "SHORT", "Short"}, {11, "SHORT", "Short"},
        {0, "BLANK", ""},     {1, "BLANK", ""},     {9, "BLANK", "Пусто"},  {-3, "BACK", "Back"},
        {40, "BACK", "Back"},
    };
    for (const Case& c : cases) {
        currentLanguage = c.language;
        EXPECT_EQ(localizedText(c.key), c.text) << c.key << " in language " << c.language;
    }
    currentLanguage = 0;
}

TEST_F(LocalisationTest, MissingKeysShowTheKey) {
    ASSERT_TRUE(load(R"({"_quillow_locales": ["en"], "KNOWN": ["Known"]})"));
    const std::string& first = localizedText("LEVEL_12");
    EXPECT_EQ(first, "LEVEL_12");
    const std::string& second = localizedText("POP_MISSING");
    EXPECT_EQ(&first, &second); // one shared string
    EXPECT_EQ(first, "POP_MISSING");
    EXPECT_EQ(localizedText(missingTextKey), "POP_MISSING"); // asking for it again keeps it
    EXPECT_FALSE(hasLocalizedText("POP_MISSING"));
    EXPECT_EQ(localizedText("KNOWN"), "Known");
}

TEST_F(LocalisationTest, DocumentsThatDoNotLoad) {
    const char* texts[] = {"", "{", "[\"en\"]", "\"text\"", "{\"A\": [\"a\"}", "{\"A\" [1]}"};
    for (const char* text : texts) {
        EXPECT_FALSE(load(text)) << text;
        EXPECT_TRUE(localizedTexts.empty()) << text;
    }
    std::string deep(5000, '[');
    EXPECT_FALSE(load("{\"A\": " + deep + "}"));
    EXPECT_TRUE(localizedTexts.empty());
    EXPECT_EQ(localizedText("A"), "A");
}

TEST_F(LocalisationTest, LanguageCodesAndFonts) {
    struct Case {
        const char* code;
        int32_t language;
        const char* font;
    };
    const Case cases[] = {
        {"", 0, "font.fnt"},         {"en", 0, "font.fnt"},         {"fr", 1, "font.fnt"},
        {"fr-FR", 1, "font.fnt"},    {"FR", 0, "font.fnt"},         {"it-IT", 2, "font.fnt"},
        {"de", 3, "font.fnt"},       {"es-ES", 4, "font.fnt"},      {"fi", 5, "font.fnt"},
        {"fi-FI", 5, "font.fnt"},    {"cn", 6, "font-cn.fnt"},      {"cmn-Hant", 6, "font-cn.fnt"},
        {"zh_tw", 6, "font-cn.fnt"}, {"zh-Hans", 6, "font-cn.fnt"}, {"zh-CN", 0, "font.fnt"},
        {"jp", 7, "font-jp.fnt"},    {"ja", 7, "font-jp.fnt"},      {"kr", 8, "font-kr.fnt"},
        {"kp", 8, "font-kr.fnt"},    {"ru-RU", 9, "font-ru.fnt"},   {"pt", 10, "font.fnt"},
        {"pt-PT", 10, "font.fnt"},   {"pt-BR", 10, "font.fnt"},     {"cs-CZ", 11, "font.fnt"},
        {"sr", 0, "font.fnt"},
    };
    for (const Case& c : cases) {
        currentLanguage = 4;
        EXPECT_EQ(setLanguageFromCode(c.code), c.language) << c.code;
        EXPECT_EQ(currentLanguage, c.language) << c.code;
        EXPECT_STREQ(localizedFontFile(), c.font) << c.code;
    }
    currentLanguage = 12;
    EXPECT_STREQ(localizedFontFile(), "font.fnt");
}

} // namespace
