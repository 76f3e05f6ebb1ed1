#pragma once

#include "tests/support/GlTestContext.h"

#include "engine/core/gl/GL.h"

#include <filesystem>
#include <string>
#include <vector>

// GL tests of textures: the engine's GL configuration read, and every texture-related process-wide
// setting put back afterwards. A fresh temporary folder is at hand for files made by the test.
class TextureGlTest : public GlTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Level `level` of a texture read back as RGBA bytes.
    static std::vector<unsigned char> readTexture(GLuint name, int level, int width, int height);
    static std::string fixture(const std::string& relative);
    // Writes bytes into the temporary folder; returns the full path.
    std::string writeTemp(const std::string& name, const std::vector<unsigned char>& bytes);
    static std::vector<unsigned char> readFile(const std::string& path);

    std::filesystem::path temp;
};
