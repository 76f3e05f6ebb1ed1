#include "tests/support/SheetFrames.h"

#include "engine/core/files/FileUtils.h"
#include "engine/core/gl/Configuration.h"
#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <system_error>
#include <vector>

namespace {

// The texture parameters the engine's loaders set, read back and put back as GL integers.
constexpr GLenum kKeptParameters[] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                                      GL_TEXTURE_WRAP_T};

// Whether the world's sheet loader can set a texture's anisotropy here: it checks the same extension.
bool hasAnisotropy() {
    return engine::Configuration::instance()->checkForGLExtension("GL_EXT_texture_filter_anisotropic");
}

// A texture made from a PNG file, kept for the whole program (every GL test of a program draws into
// the process's one context, so its GL name stays valid) while the file keeps its size and time, with
// its parameters as they were when it was kept.
struct KeptTexture {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    engine::Texture2D* texture = nullptr; // retained
    GLint parameters[std::size(kKeptParameters)] = {};
    GLint anisotropy = 0; // 0 when it cannot be set
};

std::map<std::string, KeptTexture>& keptTextures() {
    // Never destroyed: the textures stay reachable until the leak check at the program's end.
    static auto& kept = *new std::map<std::string, KeptTexture>();
    return kept;
}

bool stampOf(const std::string& path, std::uintmax_t& size, std::filesystem::file_time_type& written) {
    std::error_code error;
    size = std::filesystem::file_size(path, error);
    if (error)
        return false;
    written = std::filesystem::last_write_time(path, error);
    return !error;
}

// Keeps the texture as the one of the file at `path` as it is now (null keeps none), releasing the
// one kept before.
void keep(const std::string& path, std::uintmax_t size, std::filesystem::file_time_type written,
          engine::Texture2D* texture) {
    KeptTexture& kept = keptTextures()[path];
    if (texture)
        texture->retain();
    if (kept.texture)
        kept.texture->release();
    kept = KeptTexture{size, written, texture};
    if (!texture)
        return;
    engine::glStateBindTexture2D(texture->getName());
    for (size_t i = 0; i < std::size(kKeptParameters); ++i)
        glGetTexParameteriv(GL_TEXTURE_2D, kKeptParameters[i], &kept.parameters[i]);
    if (hasAnisotropy())
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &kept.anisotropy);
}

// Puts back the parameters the kept texture had when it was kept: an earlier test may have changed
// them (a laser beam draws its sheet repeated), and a later one would then draw it differently.
void restoreParameters(const KeptTexture& kept) {
    engine::glStateBindTexture2D(kept.texture->getName());
    for (size_t i = 0; i < std::size(kKeptParameters); ++i)
        engine::gl.texParameteri(GL_TEXTURE_2D, kKeptParameters[i], kept.parameters[i]);
    if (kept.anisotropy > 0 && hasAnisotropy())
        engine::gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, kept.anisotropy);
}

// Puts the texture of the PNG file at the full path `path` into the texture cache under the key a load
// of the file uses, unless the cache holds one already: the kept texture while the file is unchanged,
// else one made from the file decoded anew (kept in its place), none when it does not decode.
void addKeptTexture(const std::string& path) {
    engine::TextureCache* cache = engine::TextureCache::instance();
    if (cache->findTextureUnderKey(path))
        return;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    if (!stampOf(path, size, written))
        return;
    const auto found = keptTextures().find(path);
    if (found != keptTextures().end() && found->second.texture && found->second.size == size &&
        found->second.written == written) {
        restoreParameters(found->second);
        cache->addTexture(found->second.texture, path);
        return;
    }
    auto* image = new engine::Image();
    engine::Texture2D* texture = nullptr;
    if (image->initWithImageFile(path, engine::ImageType::Png))
        texture = cache->addImageTexture(image, path.c_str());
    image->release();
    keep(path, size, written, texture);
}

// Keeps the texture a loader put into the cache under the key of the PNG file at `path`.
void keepLoadedTexture(const std::string& path) {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    if (stampOf(path, size, written))
        keep(path, size, written, engine::TextureCache::instance()->findTextureUnderKey(path));
}

// Whether the texture cache's loader decodes the file at the path as PNG: by its last extension.
bool isPngPath(const std::string& path) {
    const std::string suffix = ".png";
    if (path.size() <= suffix.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), path.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

} // namespace

void addSheetFrames(const std::string& plist) {
    const std::string suffix = ".plist";
    if (plist.size() > suffix.size() &&
        plist.compare(plist.size() - suffix.size(), suffix.size(), suffix) == 0) {
        // The key a load of the picture uses: its name beside the list, looked up like the list.
        engine::FileUtils* files = engine::FileUtils::instance();
        const std::string base = plist.substr(0, plist.size() - suffix.size());
        const size_t slash = base.find_last_of('/');
        const std::string png = base.substr(slash == std::string::npos ? 0 : slash + 1) + ".png";
        const std::string relative = files->fullPathFromRelativeFile(png, plist);
        addKeptTexture(files->fullPathForFilename(relative));
    }
    engine::SpriteFrameCache::instance()->addFramesFromFile(plist);
}

void loadWithKeptPictures(void (*loader)()) {
    // The PNG files each loader read, in the order it first read them.
    static std::map<void (*)(), std::vector<std::string>> noted;
    std::vector<std::string>& files = noted[loader];
    for (const std::string& path : files)
        addKeptTexture(path);
    engine::TextureCache* cache = engine::TextureCache::instance();
    const std::vector<std::string> before = cache->keys();
    loader();
    // The texture cache's keys of files are their full paths, which the kept pictures are read from.
    for (const std::string& key : cache->keys())
        if (isPngPath(key) && std::find(before.begin(), before.end(), key) == before.end() &&
            std::find(files.begin(), files.end(), key) == files.end()) {
            files.push_back(key);
            keepLoadedTexture(key);
        }
}
