/*
 * Exercises two helpers against real files in a temporary tree: one reads a file's raw bytes, the
 * other turns the texture name inside a sprite sheet list into a path. The second test relies on
 * the process-wide FileUtils instance, so it purges that before setting its search path and again
 * at the end.
 */
#include "services/util/GameFiles.h"

#include "engine/core/files/FileUtils.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(GameFilesTest, ReadWholeFile) {
    TempTree tree;
    const std::string bytes("a\r\nb\0c", 6); // no text translation, embedded NUL kept
    std::string path = tree.write("whole.bin", bytes);
    size_t size = 99;
    std::unique_ptr<char[]> content(readWholeFile(path, &size));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(size, bytes.size());
    EXPECT_EQ(std::string(content.get(), size), bytes);
    // The terminator lies one past the counted bytes and is not part of the size.
    EXPECT_EQ(content[size], '\0');

    // Setting the size back to 99 lets the check below show that a failed read leaves the caller's
    // value alone.
    size = 99;
    EXPECT_EQ(readWholeFile(tree.path("missing.bin"), &size), nullptr);
    EXPECT_EQ(size, 99u);
}

TEST(GameFilesTest, TextureOfASpriteSheetList) {
    TempTree tree;
    auto listNaming = [](const std::string& texture) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>frames</key><dict/><key>metadata</key><dict>"
               "<key>textureFileName</key><string>" +
               texture + "</string></dict></dict></plist>\n";
    };
    // The tree is the data folder.
    engine::FileUtils::purgeFileUtils();
    engine::FileUtils::instance()->setSearchPaths({tree.path("data/")});
    std::string path = tree.write("data/sheets/ui.plist", listNaming("sheet.png"));
    EXPECT_EQ(plistTextureFileName(path), tree.path("data/sheets/sheet.png"));
    EXPECT_EQ(plistTextureFileName(tree.path("data/sheets/missing.plist")), "");
    // A name that leads out of the data names no texture.
    for (const char* outside : {"../../outside.png", "/etc/outside.png", "sub/../../../outside.png"}) {
        // From data/sheets the last name goes down into sub and then up three levels, which ends
        // beside data, so looking only at how a name starts would miss it.
        path = tree.write("data/sheets/outside.plist", listNaming(outside));
        EXPECT_EQ(plistTextureFileName(path), "") << outside;
    }
    engine::FileUtils::purgeFileUtils();
}

} // namespace
