/*
 * Reads files through the engine's file utilities, either as raw bytes or as a property list that
 * names a texture. The two functions share no state and can be called in any order. Both report
 * failure through their result, a null pointer or an empty string.
 */
#include "services/util/GameFiles.h"

#include "engine/core/base/EngineLog.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/core/files/FileUtils.h"

#include <cstdio>
#include <memory>
#include <vector>

char* readWholeFile(const std::string& name, size_t* size) {
    std::string path = engine::FileUtils::instance()->fullPathForFilename(name);
    // The pointer closes the file on every return below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return nullptr;
    // Read to the end rather than trusting a measured length: the file may change meanwhile.
    std::vector<char> content;
    char block[16384];
    size_t count;
    while ((count = std::fread(block, 1, sizeof block, file.get())) > 0)
        content.insert(content.end(), block, block + count);
    // fread returns 0 both at the end and on an error, so only this check keeps a partly read file
    // from passing as whole.
    if (std::ferror(file.get()))
        return nullptr;
    char* bytes = new char[content.size() + 1];
    std::copy(content.begin(), content.end(), bytes);
    bytes[content.size()] = '\0';
    *size = content.size();
    return bytes;
}

std::string plistTextureFileName(const std::string& plistPath) {
    size_t slash = plistPath.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : plistPath.substr(0, slash + 1);
    engine::Dictionary* list = engine::Dictionary::createWithContentsOfFileNoAutorelease(plistPath);
    if (!list)
        return {};
    std::string texture;
    // A dynamic_cast of null gives null, so a missing key and a value of another type both leave
    // the texture empty.
    if (auto* metadata = dynamic_cast<engine::Dictionary*>(list->objectForKey("metadata")))
        if (auto* name = dynamic_cast<engine::String*>(metadata->objectForKey("textureFileName")))
            texture = name->str();
    // The list was created without autorelease, so it is released here, before the returns below;
    // the texture's name is already a copy.
    list->release();
    if (texture.empty())
        return {};
    // A name read from the list: refused when it leads out of the data (an absolute path, "..").
    engine::FileUtils* files = engine::FileUtils::instance();
    // The name is resolved against the list's own full path, while the result keeps the caller's
    // form: "a/b.plist" naming "c.png" gives "a/c.png".
    if (files->resolveDataName(texture, files->fullPathForFilename(plistPath)).empty()) {
        engine::engineLog("Sprite sheet %s: its texture \"%s\" is not a name inside the data.",
                          plistPath.c_str(), texture.c_str());
        return {};
    }
    return folder + texture;
}
