#include "tests/support/SheetFrames.h"

#include "engine/core/files/FileUtils.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/TextureCache.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

namespace {

struct KeptPicture {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    engine::Image* image = nullptr; // retained for the whole program
};

// The picture of the file at `path` as a load of the file would decode it, or null when it does not
// decode. Kept while the file's size and time stay the same.
engine::Image* keptPicture(const std::string& path) {
    // Never destroyed: the pictures stay reachable until the leak check at the program's end.
    static auto& kept = *new std::map<std::string, KeptPicture>();
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return nullptr;
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(path, error);
    if (error)
        return nullptr;
    KeptPicture& picture = kept[path];
    if (picture.image && picture.size == size && picture.written == written)
        return picture.image;
    if (picture.image)
        picture.image->release();
    picture = KeptPicture{size, written, new engine::Image()};
    if (!picture.image->initWithImageFile(path, engine::ImageType::Png)) {
        picture.image->release();
        picture.image = nullptr;
    }
    return picture.image;
}

// Makes the texture of the PNG file at the full path `path` from its kept picture, under the key a
// load of the file uses, unless the cache holds one already or the file does not decode.
void addKeptTexture(const std::string& path) {
    engine::TextureCache* cache = engine::TextureCache::instance();
    if (!cache->findTextureUnderKey(path))
        if (engine::Image* image = keptPicture(path))
            cache->addImageTexture(image, path.c_str());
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
    if (plist.size() > suffix.size() && plist.compare(plist.size() - suffix.size(), suffix.size(), suffix) == 0) {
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
            keptPicture(key);
        }
}
