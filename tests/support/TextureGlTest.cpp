/*
 * Puts each texture test on a known footing: set-up reads the GPU's limits into the engine's
 * configuration and makes a fresh folder, and tear-down drops the caches and puts the texture
 * settings back, as these are process-wide and would reach the next test. The helpers fetch a
 * texture's pixels from GL and carry bytes to and from files.
 */
#include "tests/support/TextureGlTest.h"

#include "tests/support/FileText.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/gl/Configuration.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"
#include "engine/scene/textures/TexturePVR.h"

#include <cstdlib>
#include <fstream>

void TextureGlTest::SetUp() {
    GlTest::SetUp();
    // A fatal failure in the base set-up leaves only that function, so without this check the
    // steps below would run on.
    if (HasFatalFailure())
        return;
    engine::Configuration::instance()->gatherGPUInfo();
    char pattern[] = "/tmp/quillow-texture-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    temp = pattern;
}

void TextureGlTest::TearDown() {
    engine::TextureCache::destroyInstance();
    engine::PoolManager::purge();
    engine::FileUtils::purgeFileUtils();
    engine::Image::setMaxSide(65535);
    engine::TexturePVR::resetPVRFormats();
    engine::Texture2D::setDefaultPixelFormat(engine::TexturePixelFormat::RGBA8888);
    engine::Texture2D::setPVRAlphaPremultiplied(false);
    std::filesystem::remove_all(temp);
    GlTest::TearDown();
}

std::vector<unsigned char> TextureGlTest::readTexture(GLuint name, int level, int width, int height) {
    // Width and height must be those of the level asked for: GL writes the whole level whatever
    // the buffer holds. Level 1 of an 8 × 8 texture needs 4 × 4, so 64 bytes.
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    engine::glStateBindTexture2D(name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::string TextureGlTest::fixture(const std::string& relative) {
    return std::string(QUILLOW_FIXTURES) + "/" + relative;
}

std::string TextureGlTest::writeTemp(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::filesystem::path path = temp / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

std::vector<unsigned char> TextureGlTest::readFile(const std::string& path) {
    const std::string bytes = readFileText(path);
    return {bytes.begin(), bytes.end()};
}
