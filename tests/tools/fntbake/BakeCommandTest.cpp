/*
 * Runs the bake command inside the test process, with its arguments as a vector and its messages
 * going to a string stream, and then looks at the exit code and the files it leaves behind. The
 * fixture class gives each test its own temporary folder. One test compares a fresh bake with the
 * committed files and with a second bake, another reads the character counts out of the text file,
 * and the last feeds in command lines that must fail.
 */
#include "tools/fntbake/BakeCommand.h"

#include "tests/tools/fntbake/DejaVuFace.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using tools::BakeCommand;

namespace {

const std::string kFixtures = QUILLOW_FIXTURES "/fonts/baked/";

// Binary mode keeps the bytes as they are on disk, which the byte-for-byte comparisons rely on. A
// file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// RGBA pixels of a PNG, with its size; empty when it cannot be read.
std::vector<uint8_t> readPng(const std::string& path, int& width, int& height) {
    png_image image;
    // libpng's simplified API wants the struct zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return {};
    }
    // The format is set after the header has been read, because that call fills in the file's own.
    // Asking for RGBA makes libpng convert, so the buffer size below is width x height x 4 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, top row first. The caller's width and
    // height are set only after this succeeds.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        return {};
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

class BakeCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "fntbake-XXXXXX").string();
        // mkdtemp writes the folder's real name over the X's in place, so it needs a writable
        // string, and `pattern` then holds the name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern + "/";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    int run(std::vector<std::string> args) {
        // Messages of an earlier run are dropped, so that a test running the command several times
        // sees only those of the last run.
        err.str("");
        return BakeCommand::run(args, err);
    }

    std::string dir;
    std::ostringstream err;
};

// The same command line as tests/fixtures/fonts/baked/make.sh.
std::vector<std::string> fixtureArgs(const std::string& out) {
    return {"--font",    kDejaVuSans, "--size",    "24", "--range", "32-126",
            "--padding", "0,0,0,0",   "--spacing", "1",  "--out",   out};
}

TEST_F(BakeCommandTest, AFreshBakeMatchesTheCommittedFixtureAndRepeatsByteForByte) {
    ASSERT_EQ(run(fixtureArgs(dir + "dejavu-sans-24.fnt")), 0) << err.str();
    // The text names its page image, so the bake must use the fixture's base name for the two
    // files to be equal.
    EXPECT_EQ(readFile(dir + "dejavu-sans-24.fnt"), readFile(kFixtures + "dejavu-sans-24.fnt"));

    // The page is compared by its pixels, so that another zlib's compression does not matter.
    int width = 0, height = 0, fixtureWidth = 0, fixtureHeight = 0;
    const std::vector<uint8_t> pixels = readPng(dir + "dejavu-sans-24.png", width, height);
    const std::vector<uint8_t> fixture =
        readPng(kFixtures + "dejavu-sans-24.png", fixtureWidth, fixtureHeight);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(width, fixtureWidth);
    EXPECT_EQ(height, fixtureHeight);
    EXPECT_TRUE(pixels == fixture) << "the page differs from the fixture";

    // The second bake differs only in its output name. The page images must then be identical,
    // while the text differs in the page's file name, which is put back below before the
    // comparison.
    ASSERT_EQ(run(fixtureArgs(dir + "again.fnt")), 0) << err.str();
    EXPECT_EQ(readFile(dir + "again.png"), readFile(dir + "dejavu-sans-24.png"));
    std::string again = readFile(dir + "again.fnt");
    const std::string pageLine = "file=\"again.png\"";
    ASSERT_NE(again.find(pageLine), std::string::npos) << "the page is named by its file name alone";
    again.replace(again.find(pageLine), pageLine.size(), "file=\"dejavu-sans-24.png\"");
    EXPECT_EQ(again, readFile(dir + "dejavu-sans-24.fnt"));
}

TEST_F(BakeCommandTest, DefaultsToPrintableAsciiAndAddsCharsToRanges) {
    // Without a range the codes are 32 to 126, which makes 126 - 32 + 1 = 95 characters.
    ASSERT_EQ(run({"--font", kDejaVuSans, "--size", "12", "--out", dir + "a.fnt"}), 0) << err.str();
    EXPECT_NE(readFile(dir + "a.fnt").find("chars count=95\n"), std::string::npos);

    // The range gives the ten digits and the characters add the euro sign (bytes E2 82 AC, code
    // 8364) and a 5 that is already in the range, so the count is 11, not 12. The literal is split
    // because the 5 would otherwise be read as part of the hex escape.
    ASSERT_EQ(run({"--font", kDejaVuSans, "--size", "12", "--range", "48-57", "--chars",
                   "\xE2\x82\xAC"
                   "5",
                   "--out", dir + "b.fnt"}),
              0)
        << err.str();
    const std::string text = readFile(dir + "b.fnt");
    EXPECT_NE(text.find("chars count=11\n"), std::string::npos);
    EXPECT_NE(text.find("char id=8364 "), std::string::npos);
}

TEST_F(BakeCommandTest, FailsWithAMessageAndNoFiles) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    const std::string out = dir + "x.fnt";
    // Each command line has one thing wrong with it. They share one folder, so a file left at
    // `out` by one case would also show up in the checks of the cases after it.
    const Case cases[] = {
        {"missing font", {"--font", dir + "none.ttf", "--size", "24", "--out", out}},
        {"bad size", {"--font", kDejaVuSans, "--size", "24px", "--out", out}},
        {"zero size", {"--font", kDejaVuSans, "--size", "0", "--out", out}},
        {"no output", {"--font", kDejaVuSans, "--size", "24"}},
        {"unwritable output", {"--font", kDejaVuSans, "--size", "24", "--out", dir + "no/such/x.fnt"}},
        {"unknown option", {"--font", kDejaVuSans, "--size", "24", "--out", out, "--bold", "1"}},
        {"option without value", {"--font", kDejaVuSans, "--size", "24", "--out"}},
        {"bad padding", {"--font", kDejaVuSans, "--size", "24", "--out", out, "--padding", "1,2,3"}},
        {"bad range", {"--font", kDejaVuSans, "--size", "24", "--out", out, "--range", "z"}},
    };
    for (const Case& c : cases) {
        EXPECT_NE(run(c.args), 0) << c.what;
        EXPECT_NE(err.str().find("fntbake: "), std::string::npos) << c.what;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
    }
}

} // namespace
