/*
 * Keeps one shared dictionary of textures and fills it on demand. loadTexture() resolves the name
 * to a full path, returns a cached hit, and otherwise lets the file extension choose between the
 * PVR path, the ETC path and the general image decoder. A texture is stored only after its init
 * succeeded, so a failed load leaves no entry and the next call tries again. Lookups by file name
 * resolve the name first, while addTexture() and findTextureUnderKey() use the key untouched, so
 * both sides of a store and lookup must agree on the form of the key.
 */
#include "engine/scene/textures/TextureCache.h"

#include "engine/core/containers/Array.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/gl/Configuration.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace engine {

namespace {

TextureCache* textureCacheInstance = nullptr;

enum class Loader { PVR, ETC, Image };

// The extension after the last dot of the file name (not of a folder), lower-cased, with the dot.
std::string lastExtension(const std::string& path, size_t end) {
    // Searching from end - 1 backwards lets the caller cut off a suffix already handled. For
    // "a/b.PVR.ccz" with end 11 the dot is at 7 and gives ".ccz"; with end 7 it is at 3 and gives
    // ".pvr".
    size_t slash = path.find_last_of("/\\", end == 0 ? 0 : end - 1);
    size_t dot = path.find_last_of('.', end == 0 ? 0 : end - 1);
    // A dot before the last slash belongs to a folder, as in "v1.2/image", so the name has no
    // extension.
    if (end == 0 || dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot, end - dot);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Writes type except when it returns PVR for a wrapped file, so the caller must initialise it.
Loader loaderForPath(const std::string& path, ImageType* type) {
    std::string ext = lastExtension(path, path.size());
    if (ext == ".ccz" || ext == ".gz") {
        // A compressed container: the extension under the wrapper decides.
        std::string inner = lastExtension(path, path.size() - ext.size());
        // A wrapper around anything else falls through and ends at the image loader with an
        // unknown type.
        if (inner == ".pvr")
            return Loader::PVR;
    }
    *type = ImageType::Unknown;
    if (ext == ".pvr")
        return Loader::PVR;
    if (ext == ".pkm")
        return Loader::ETC;
    if (ext == ".png")
        *type = ImageType::Png;
    else if (ext == ".jpg" || ext == ".jpeg")
        *type = ImageType::Jpeg;
    else if (ext == ".tif" || ext == ".tiff")
        *type = ImageType::Tiff;
    else if (ext == ".webp")
        *type = ImageType::WebP;
    return Loader::Image;
}

} // namespace

void limitImageSides() {
    // A size of zero or less sets no limit, so the previous one stays in force.
    int maxSize = Configuration::instance()->getMaxTextureSize();
    if (maxSize > 0)
        Image::setMaxSide(uint32_t(maxSize));
}

TextureCache::TextureCache() : m_textures(new Dictionary()) {}

TextureCache::~TextureCache() {
    m_textures->release();
}

TextureCache* TextureCache::instance() {
    if (!textureCacheInstance)
        textureCacheInstance = new TextureCache();
    return textureCacheInstance;
}

void TextureCache::destroyInstance() {
    if (textureCacheInstance) {
        // The global pointer is cleared before the release, so code run by the destructor cannot
        // get the dying cache from instance().
        TextureCache* cache = textureCacheInstance;
        textureCacheInstance = nullptr;
        cache->release();
    }
}

Texture2D* TextureCache::loadTexture(const std::string& fileName) {
    std::string fullPath = FileUtils::instance()->fullPathForFilename(fileName);
    if (fullPath.empty())
        return nullptr;
    if (auto* cached = static_cast<Texture2D*>(m_textures->objectForKey(fullPath)))
        return cached;

    ImageType type = ImageType::Unknown;
    switch (loaderForPath(fullPath, &type)) {
    case Loader::PVR:
        return loadPVRTexture(fullPath);
    case Loader::ETC:
        return loadETCTexture(fullPath);
    case Loader::Image:
        break;
    }

    // The limit must be set before the image is decoded, because decoding is what it restrains.
    limitImageSides();
    auto* image = new Image();
    Texture2D* result = nullptr;
    if (image->initWithImageFile(fullPath, type)) {
        auto* texture = new Texture2D();
        if (texture->initWithImage(image)) {
            m_textures->setObject(texture, fullPath);
            result = texture;
        }
        // Gives up the creation reference. After a success the dictionary's reference keeps the
        // texture alive; after a failure this destroys it. The caller gets no reference of its own
        // and must retain the texture before removeUnusedTextures() runs.
        texture->release();
    }
    image->release();
    return result;
}

Texture2D* TextureCache::loadPVRTexture(const std::string& fullPath) {
    // loadTexture() has already looked, but this method is public and can be called directly.
    if (auto* cached = static_cast<Texture2D*>(m_textures->objectForKey(fullPath)))
        return cached;
    limitImageSides();
    auto* texture = new Texture2D();
    if (!texture->initWithPVRFile(fullPath)) {
        texture->release();
        return nullptr;
    }
    m_textures->setObject(texture, fullPath);
    texture->autorelease();
    return texture;
}

Texture2D* TextureCache::loadETCTexture(const std::string& key) {
    if (auto* cached = static_cast<Texture2D*>(m_textures->objectForKey(key)))
        return cached;
    auto* texture = new Texture2D();
    // Only the file access uses the resolved path; the cache entry stays under the key as passed.
    if (!texture->initWithETCFile(FileUtils::instance()->fullPathForFilename(key))) {
        texture->release();
        return nullptr;
    }
    m_textures->setObject(texture, key);
    texture->autorelease();
    return texture;
}

Texture2D* TextureCache::addImageTexture(Image* image, const char* key) {
    if (!key) {
        auto* texture = new Texture2D();
        if (!texture->initWithImage(image)) {
            texture->release();
            return nullptr;
        }
        // Neither cached nor autoreleased: the creation reference passes to the caller, who must
        // release it.
        return texture;
    }
    std::string fullPath = FileUtils::instance()->fullPathForFilename(key);
    if (auto* cached = static_cast<Texture2D*>(m_textures->objectForKey(fullPath)))
        return cached;
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    m_textures->setObject(texture, fullPath);
    texture->autorelease();
    return texture;
}

void TextureCache::addTexture(Texture2D* texture, const std::string& key) {
    if (texture)
        m_textures->setObject(texture, key);
}

Texture2D* TextureCache::findTexture(const std::string& key) {
    return findTextureUnderKey(FileUtils::instance()->fullPathForFilename(key));
}

Texture2D* TextureCache::findTextureUnderKey(const std::string& key) {
    return static_cast<Texture2D*>(m_textures->objectForKey(key));
}

std::vector<std::string> TextureCache::keys() const {
    std::vector<std::string> keys;
    keys.reserve(m_textures->count());
    for (DictionaryEntry* entry : *m_textures)
        keys.push_back(entry->textKey);
    return keys;
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (!texture)
        return;
    // A texture may be stored under several keys, and all of them are removed.
    Array* keys = m_textures->allKeysForObject(texture);
    if (keys)
        m_textures->removeObjectsForKeys(keys);
}

void TextureCache::removeTextureForKey(const char* key) {
    if (!key)
        return;
    m_textures->removeObjectForKey(FileUtils::instance()->fullPathForFilename(key));
}

void TextureCache::removeUnusedTextures() {
    if (m_textures->count() == 0)
        return;
    std::vector<DictionaryEntry*> unused;
    // A count of 1 is the dictionary's own reference. The entries are collected first because
    // removing them inside the loop would change the dictionary while it is being iterated.
    for (DictionaryEntry* entry : *m_textures)
        if (entry->object->retainCount() == 1)
            unused.push_back(entry);
    for (DictionaryEntry* entry : unused)
        m_textures->removeEntry(entry);
}

} // namespace engine
