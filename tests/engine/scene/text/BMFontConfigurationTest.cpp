/*
 * Checks the bitmap font parser against font files kept as fixtures and against files a test
 * writes itself. The fixture class registers the fixture folder as a search path before a test,
 * because a page name is accepted only if it resolves inside such a folder. A test then loads a
 * font, either directly or through the shared cache, and compares line height, padding, page path,
 * codes, glyph records and kerning with known values. Search paths and cached fonts are state
 * shared by the whole process, so they are purged after a test, along with the autorelease pool.
 */
#include "engine/scene/text/BMFontConfiguration.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using namespace engine;

namespace {

std::string fontFixture(const std::string& name) {
    return std::string(QUILLOW_FIXTURES) + "/fonts/" + name;
}

// Page names go through the data-name resolver, so the folders the fonts lie in are data folders.
class BMFontConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override { FileUtils::instance()->addSearchPath(std::string(QUILLOW_FIXTURES) + "/"); }
    void TearDown() override {
        purgeFontConfigurations();
        PoolManager::purge();
        FileUtils::purgeFileUtils();
        // The path stays empty in tests that never call makeTemp, and then there is nothing to
        // delete.
        if (!temp.empty())
            std::filesystem::remove_all(temp);
    }

    // A fresh folder for font files written by the test.
    std::filesystem::path makeTemp() {
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/quillow-bmfont-XXXXXX";
        // An ASSERT would not compile here, because it returns without a value and this function
        // returns a path.
        EXPECT_NE(mkdtemp(pattern), nullptr);
        temp = pattern;
        return temp;
    }
    // Creates missing parent folders first, since ofstream does not. The stream is a temporary, so
    // the file is flushed and closed before the parser opens it, and binary mode leaves CR LF
    // sequences as written.
    static void writeFile(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // Holds one folder: a second makeTemp in the same test would replace the path, and TearDown
    // would remove just the later folder.
    std::filesystem::path temp;
};

// Compares one glyph record field by field. The ASSERT on a missing glyph leaves this helper
// before the pointer is used, but the calling test goes on with its next check.
void expectGlyph(const BMFontConfiguration* font, uint32_t id, Rect rect, int16_t xOffset, int16_t yOffset,
                 int16_t xAdvance) {
    // Puts the character code into failure messages, as several calls share these lines.
    SCOPED_TRACE(id);
    const BMFontGlyph* glyph = font->glyph(id);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->charId, id);
    EXPECT_FLOAT_EQ(glyph->rect.origin.x, rect.origin.x);
    EXPECT_FLOAT_EQ(glyph->rect.origin.y, rect.origin.y);
    EXPECT_FLOAT_EQ(glyph->rect.size.width, rect.size.width);
    EXPECT_FLOAT_EQ(glyph->rect.size.height, rect.size.height);
    EXPECT_EQ(glyph->xOffset, xOffset);
    EXPECT_EQ(glyph->yOffset, yOffset);
    EXPECT_EQ(glyph->xAdvance, xAdvance);
}

TEST_F(BMFontConfigurationTest, ReadsEveryKindOfLineOfAPlainFont) {
    BMFontConfiguration* font = BMFontConfiguration::create(fontFixture("plain.fnt"));
    ASSERT_NE(font, nullptr);

    // padding=1,2,3,4 is top, right, bottom, left
    EXPECT_EQ(font->getPadding().top, 1);
    // The four sides have different values, so two sides swapped by the parser would show up.
    EXPECT_EQ(font->getPadding().right, 2);
    EXPECT_EQ(font->getPadding().bottom, 3);
    EXPECT_EQ(font->getPadding().left, 4);
    EXPECT_EQ(font->getCommonHeight(), 20);
    EXPECT_EQ(font->getPageFile(), fontFixture("plain.png"));

    // The "chars count=5" line is not a glyph (it would add code 0).
    EXPECT_EQ(*font->getCharacterSet(), (std::set<uint32_t>{32, 65, 66, 86, 87}));
    // The space has an empty rectangle but still advances 6: a glyph without size is kept.
    expectGlyph(font, 32, Rect(62, 62, 0, 0), 0, 18, 6);
    expectGlyph(font, 87, Rect(32, 0, 14, 16), -1, 2, 12);

    EXPECT_TRUE(font->hasKerning());
    // Pairs are ordered. A then V has an entry of -2, while V then A has none and gives 0.
    EXPECT_EQ(font->kerningAmount(BMFontConfiguration::kerningKey(65, 86)), -2);
    EXPECT_EQ(font->kerningAmount(BMFontConfiguration::kerningKey(86, 65)), 0);
    EXPECT_EQ(BMFontConfiguration::kerningKey(65, 86), (65u << 16) | 86u);
    // The second code is cut to its low 16 bits, so -1 becomes 0xFFFF and the key 0x1FFFF. Without
    // the cut, its sign bits would overwrite the first code's half.
    EXPECT_EQ(BMFontConfiguration::kerningKey(1, -1), 0x1FFFFu);
}

TEST_F(BMFontConfigurationTest, ReadsAnAwkwardlyWrittenFont) {
    BMFontConfiguration* font = BMFontConfiguration::create(fontFixture("awkward.fnt"));
    ASSERT_NE(font, nullptr);

    // "padding=5,6": the values not given stay 0.
    EXPECT_EQ(font->getPadding().top, 5);
    EXPECT_EQ(font->getPadding().right, 6);
    EXPECT_EQ(font->getPadding().bottom, 0);
    EXPECT_EQ(font->getPadding().left, 0);
    // Tab-separated, and "lineHeight=14.75" read as an integer.
    EXPECT_EQ(font->getCommonHeight(), 14);
    // The page's name holds a space; the lines end in CR LF.
    EXPECT_EQ(font->getPageFile(), fontFixture("awkward page.png"));
    EXPECT_FALSE(font->hasKerning());

    // 200000 does not fit in 16 bits; a code cut to that size would appear here as 3392.
    EXPECT_EQ(*font->getCharacterSet(), (std::set<uint32_t>{72, 105, 200000}));
    // Tabs; "index=7" is not "x="; "xadvance=10.5" reads 10.
    expectGlyph(font, 72, Rect(3.5f, 0, 8, 8), -1, 2, 10);
    // Offsets missing: 0.
    expectGlyph(font, 105, Rect(8, 0, 8, 8), 0, 0, 4);
    // A width beyond float reads 0; offsets beyond 16 bits are clamped; a 1000-byte key at the end.
    expectGlyph(font, 200000, Rect(0, 0, 0, 8), 32767, -32768, 3);
}

TEST_F(BMFontConfigurationTest, FindsThePageBesideAFontFoundThroughTheSearchPaths) {
    FileUtils::instance()->setSearchPaths({std::string(QUILLOW_FIXTURES) + "/"});
    BMFontConfiguration* font = BMFontConfiguration::create("fonts/plain.fnt");
    ASSERT_NE(font, nullptr);
    // The font was asked for by a relative name, yet the page comes back as the full path beside
    // the file that was found.
    EXPECT_EQ(font->getPageFile(), fontFixture("plain.png"));
}

TEST_F(BMFontConfigurationTest, AnUnreadableFileGivesNoConfiguration) {
    EXPECT_EQ(BMFontConfiguration::create(fontFixture("missing.fnt")), nullptr);
    EXPECT_EQ(fontConfigurationForFile(fontFixture("missing.fnt")), nullptr);
}

TEST_F(BMFontConfigurationTest, TheCacheKeepsOneConfigurationPerNameUntilPurged) {
    const std::string name = fontFixture("plain.fnt");
    BMFontConfiguration* first = fontConfigurationForFile(name);
    ASSERT_NE(first, nullptr);
    // Draining the pool drops the autoreleased references; the same pointer afterwards shows that
    // the cache keeps the font alive by itself.
    PoolManager::purge();
    EXPECT_EQ(fontConfigurationForFile(name), first);

    // The extra reference also makes the comparison below meaningful: if the first font were
    // freed, the second could be allocated at the same address.
    first->retain(); // as a label keeps its font
    purgeFontConfigurations();
    BMFontConfiguration* second = fontConfigurationForFile(name);
    EXPECT_NE(second, first);
    // Purging the cache must not invalidate a font that someone still holds.
    EXPECT_EQ(first->getCommonHeight(), 20);
    first->release();
}

// A font file may come from outside: its page name must not lead out of the data folder (here the
// font's own folder).
TEST_F(BMFontConfigurationTest, APageNameLeadingOutOfTheFontFolderIsRefused) {
    const std::filesystem::path folder = makeTemp();
    // The subfolder is added, not its parent, so page.png is an existing file just outside. A
    // refusal then comes from where the file lies, not from its absence.
    FileUtils::instance()->addSearchPath((folder / "fonts").string());
    std::filesystem::copy_file(fontFixture("plain.png"), folder / "page.png");
    // The folder has to exist so that "sub/../inside.png" names a real file inside the data
    // folder; it is refused all the same, for its "..".
    std::filesystem::create_directories(folder / "fonts" / "sub");
    std::filesystem::create_symlink(folder / "page.png", folder / "fonts" / "link.png");
    std::filesystem::copy_file(fontFixture("plain.png"), folder / "fonts" / "inside.png");

    struct Case {
        const char* page;
        bool accepted;
    } cases[] = {
        {"inside.png", true},
        {"sub/../inside.png", false},
        {"../page.png", false},
        {"..\\page.png", false},
        {"sub/../../page.png", false},
        {"link.png", false}, // a link inside the folder to a file outside
        {"", false},
    };
    // This path depends on the temporary folder, so the case is built separately after the table.
    const std::string absolute = (folder / "page.png").string();
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const std::string fnt = (folder / "fonts" / ("font" + std::to_string(index++) + ".fnt")).string();
        writeFile(fnt, std::string("common lineHeight=20\npage id=0 file=\"") + c.page +
                           "\"\nchar id=65 x=0 y=0 width=10 height=16 xadvance=10\n");
        BMFontConfiguration* font = BMFontConfiguration::create(fnt);
        ASSERT_NE(font, nullptr);
        // A refused page name does not reject the font: the char line after it is still read.
        EXPECT_EQ(font->getCharacterSet()->size(), 1u);
        if (c.accepted)
            EXPECT_EQ(font->getPageFile(), (folder / "fonts" / c.page).string());
        else
            EXPECT_EQ(font->getPageFile(), "");
    }

    const std::string fnt = (folder / "fonts" / "absolute.fnt").string();
    writeFile(fnt, "page id=0 file=\"" + absolute + "\"\nchar id=65 x=0\n");
    BMFontConfiguration* font = BMFontConfiguration::create(fnt);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getPageFile(), "");
}

TEST_F(BMFontConfigurationTest, LinesCutShortOrEmptyDoNotTripTheParser) {
    const std::filesystem::path folder = makeTemp();
    FileUtils::instance()->addSearchPath(folder.string());
    const std::string fnt = (folder / "short.fnt").string();
    // Covers keys without values, a quote that is never closed, bare keywords, blank lines and a
    // last line without a line break.
    writeFile(fnt,
              "info\ncommon lineHeight=\npage id=0 file=\"unterminated.png\nchar\nchar id=\nkerning first=65"
              "\nkerning\n\n\r\nchar id=66 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=");
    BMFontConfiguration* font = BMFontConfiguration::create(fnt);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getCommonHeight(), 0);
    // Without a closing quote the name runs to the end of the line.
    EXPECT_EQ(font->getPageFile(), (folder / "unterminated.png").string());
    // Code 0 comes from an unfinished char line, whose missing id reads as 0. The cut last line
    // still counts as glyph 66, with advance 0.
    EXPECT_EQ(*font->getCharacterSet(), (std::set<uint32_t>{0, 66}));
    expectGlyph(font, 66, Rect(1, 2, 3, 4), 5, 6, 0);
    // An absent pair and a pair with amount 0 both give 0, so this shows merely that the cut line
    // shifts nothing.
    EXPECT_EQ(font->kerningAmount(BMFontConfiguration::kerningKey(65, 0)), 0);
}

// The font baked by our font tool reads completely.
TEST_F(BMFontConfigurationTest, ReadsTheBakedFont) {
    const std::string name = fontFixture("baked/dejavu-sans-24.fnt");
    BMFontConfiguration* font = BMFontConfiguration::create(name);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getPageFile(), fontFixture("baked/dejavu-sans-24.png"));
    EXPECT_GT(font->getCommonHeight(), 0);
    // Space to tilde, 95 codes. The sets are compared whole, so an extra code fails as well as a
    // missing one.
    std::set<uint32_t> printable;
    for (uint32_t c = 32; c <= 126; ++c)
        printable.insert(c);
    EXPECT_EQ(*font->getCharacterSet(), printable);

    // Every kerning line of the file, as a plain scan reads it.
    std::ifstream in(name);
    std::string line;
    int kernings = 0;
    while (std::getline(in, line)) {
        int first = 0, second = 0, amount = 0;
        // sscanf returns the number of values read, so 3 means a complete kerning line. A
        // "kernings count=" line stops at the "s" and gives 0.
        if (std::sscanf(line.c_str(), "kerning first=%d second=%d amount=%d", &first, &second, &amount) ==
            3) {
            ++kernings;
            EXPECT_EQ(font->kerningAmount(BMFontConfiguration::kerningKey(first, second)), amount) << line;
        }
    }
    // Without this, a file that failed to open or had no matching lines would pass with nothing
    // compared.
    EXPECT_GT(kernings, 0);
}

} // namespace
