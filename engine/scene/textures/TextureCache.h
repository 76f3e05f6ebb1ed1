#pragma once

#include "engine/core/base/Object.h"

#include <string>
#include <vector>

namespace engine {

// Decoders refuse images that GL could not take anyway, before they allocate: the largest side GL
// takes becomes the images' limit.
void limitImageSides();

class Dictionary;
class Image;
class Texture2D;

// The process-wide store of textures keyed by the full path of their file, so that each file is
// decoded and uploaded once. The cache holds one reference to each texture; users retain what they
// keep. Main thread only.
class TextureCache : public Object {
public:
    ~TextureCache() override;

    static TextureCache* instance();
    static void destroyInstance();

    // The cached texture of the file, or a new one loaded from it (owned by the cache); null when
    // the file cannot be read, decoded or uploaded. The loader follows the name's last extension
    // (".pvr", also under ".ccz" or ".gz"; ".pkm"; ".png"; ".jpg"/".jpeg"; ".tif"/".tiff"; ".webp");
    // any other name is decoded by its signature.
    Texture2D* loadTexture(const std::string& fileName);
    Texture2D* loadPVRTexture(const std::string& fullPath);
    // ETC files are not supported: always null.
    Texture2D* loadETCTexture(const std::string& key);
    // With a key: the texture cached under the key's full path, else a new one made from the image
    // and cached. Without a key (null): a new texture every time, owned by the caller. Null when no
    // texture can be made from the image; nothing is cached then.
    Texture2D* addImageTexture(Image* image, const char* key);
    // Caches the texture under the key exactly as given (the key findTextureUnderKey() looks up), in
    // place of any texture cached there; the cache retains it. Nothing happens for a null texture.
    void addTexture(Texture2D* texture, const std::string& key);
    // The texture cached under the key's full path: the key is resolved like a file name, which
    // searches the data folders, also ignoring case, whenever no file has that name.
    Texture2D* findTexture(const std::string& key);
    // The texture cached under the key exactly as given, without resolving it: for a texture made in
    // memory under a key that names no file, which addImageTexture() cached under the key itself.
    Texture2D* findTextureUnderKey(const std::string& key);
    // The keys of the cached textures, in the order they were cached: the full paths of the files
    // loaded, and the keys of textures made in memory.
    std::vector<std::string> keys() const;

    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const char* key);
    // Drops every texture that only the cache holds.
    void removeUnusedTextures();

private:
    TextureCache();

    Dictionary* m_textures;
};

} // namespace engine
