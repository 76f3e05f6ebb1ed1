/*
 * Loads sprite sheets from property lists and hands out their frames by name. Loading a file
 * resolves the sheet's texture, builds a frame for each usable entry and stores it under the
 * sheet's directory plus the entry's name; aliases go into a second dictionary that points to
 * those keys. Lookup tries the frames first and then the aliases. A set of loaded paths keeps a
 * sheet from being read twice, and removal reads the sheet again to learn which keys to drop. The
 * dictionaries and the set exist only after init, which instance calls.
 */
#include "engine/scene/sprites/SpriteFrameCache.h"

#include "engine/core/base/EngineLog.h"

#include "engine/core/containers/Array.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/math/GeometryText.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"

#include <cmath>

namespace engine {

namespace {

SpriteFrameCache* spriteFrameCacheInstance = nullptr;

// Builds one frame from a frame dictionary of the given sheet format; null for an unknown format.
SpriteFrame* newFrame(Dictionary* entry, int format, Texture2D* texture) {
    auto text = [entry](const char* key) { return entry->textForKey(key); };
    Rect rect;
    bool rotated = false;
    Point offset;
    Size untrimmed;
    // The format decides both the key names and how values are stored: format 0 has one number per
    // key, the others pack points, sizes and rectangles into strings.
    switch (format) {
    case 0:
        rect = Rect(text("x")->toFloat(), text("y")->toFloat(), text("width")->toFloat(),
                    text("height")->toFloat());
        offset = Point(text("offsetX")->toFloat(), text("offsetY")->toFloat());
        // The sign of the stored original size is dropped, so -64 gives 64.
        untrimmed = Size(float(std::abs(text("originalWidth")->toInt())),
                         float(std::abs(text("originalHeight")->toInt())));
        break;
    case 1:
    case 2:
        rect = rectFromString(text("frame")->text());
        // Format 1 shares its keys with format 2 but is never rotated; its "rotated" entry is not
        // even read.
        rotated = format == 2 && text("rotated")->toBool();
        offset = pointFromString(text("offset")->text());
        untrimmed = sizeFromString(text("sourceSize")->text());
        break;
    case 3: {
        const Rect textureRect = rectFromString(text("textureRect")->text());
        const Size spriteSize = sizeFromString(text("spriteSize")->text());
        // Only the origin is taken from textureRect; the size comes from spriteSize.
        rect = Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
        rotated = text("textureRotated")->toBool();
        offset = pointFromString(text("spriteOffset")->text());
        untrimmed = sizeFromString(text("spriteSourceSize")->text());
        break;
    }
    default:
        // Returns before a frame is allocated, so there is nothing to release.
        return nullptr;
    }
    // The caller receives the reference from new and has to release or autorelease the frame.
    auto* frame = new SpriteFrame();
    frame->initWithTexturePixels(texture, rect, rotated, offset, untrimmed);
    return frame;
}

int sheetFormat(Dictionary* sheet) {
    if (auto* metadata = dynamic_cast<Dictionary*>(sheet->objectForKey("metadata")))
        return metadata->textForKey("format")->toInt();
    // A sheet without a metadata dictionary is read as format 0.
    return 0;
}

// The texture a sheet names, found beside the sheet (or the sheet's path with ".png" when it names
// none); empty, and logged, when the name leads out of the data (an absolute path, "..").
std::string sheetTexturePath(Dictionary* sheet, const std::string& plistPath) {
    FileUtils* files = FileUtils::instance();
    std::string texturePath;
    if (auto* metadata = dynamic_cast<Dictionary*>(sheet->objectForKey("metadata")))
        texturePath = metadata->textForKey("textureFileName")->str();
    if (!texturePath.empty()) {
        if (files->resolveDataName(texturePath, files->fullPathForFilename(plistPath)).empty()) {
            engineLog("Sprite sheet %s: its texture \"%s\" is not a name inside the data; the sheet "
                      "is not loaded.",
                      plistPath.c_str(), texturePath.c_str());
            return {};
        }
        return files->fullPathFromRelativeFile(texturePath, plistPath);
    }
    texturePath = plistPath;
    // Only the last extension is replaced: "ui/icons.plist" gives "ui/icons.png", and a name
    // without a dot just gains ".png".
    const size_t dot = texturePath.find_last_of('.');
    if (dot != std::string::npos)
        texturePath.erase(dot);
    return texturePath + ".png";
}

} // namespace

SpriteFrameCache::~SpriteFrameCache() {
    if (m_frames)
        m_frames->release();
    if (m_aliases)
        m_aliases->release();
    delete m_loadedFiles;
}

SpriteFrameCache* SpriteFrameCache::instance() {
    if (!spriteFrameCacheInstance) {
        spriteFrameCacheInstance = new SpriteFrameCache();
        spriteFrameCacheInstance->init();
    }
    return spriteFrameCacheInstance;
}

void SpriteFrameCache::destroyInstance() {
    if (spriteFrameCacheInstance) {
        SpriteFrameCache* cache = spriteFrameCacheInstance;
        // Cleared before the release so that instance cannot return the cache while it is being
        // destroyed.
        spriteFrameCacheInstance = nullptr;
        cache->release();
    }
}

// Calling this again empties the cache. The loaded paths are cleared along with the frames,
// otherwise addFramesFromFile would skip sheets whose frames are gone.
bool SpriteFrameCache::init() {
    assignRetained(m_frames, Dictionary::create());
    assignRetained(m_aliases, Dictionary::create());
    delete m_loadedFiles;
    m_loadedFiles = new std::set<std::string>();
    return true;
}

// "ui/icons.plist" gives "ui/", so frames of the same name in different directories get different
// keys. A backslash is also accepted as the last separator and comes out as "/"; a bare file name
// has no prefix.
std::string SpriteFrameCache::keyPrefixForPath(const std::string& plistPath) {
    const size_t cut = plistPath.find_last_of("/\\");
    if (cut == std::string::npos)
        return std::string();
    return plistPath.substr(0, cut) + "/";
}

void SpriteFrameCache::addFramesFromFile(const std::string& plistPath) {
    if (m_loadedFiles->count(plistPath))
        return;
    FileUtils* files = FileUtils::instance();
    // The sheet is not autoreleased, so every path out of here after a successful read must
    // release it.
    Dictionary* sheet =
        Dictionary::createWithContentsOfFileNoAutorelease(files->fullPathForFilename(plistPath));
    // A property list that cannot be read names neither a texture nor frames: the sheet stays unloaded.
    if (!sheet)
        return;

    const std::string texturePath = sheetTexturePath(sheet, plistPath);
    if (texturePath.empty()) {
        sheet->release();
        return;
    }

    if (Texture2D* texture = TextureCache::instance()->loadTexture(texturePath)) {
        addFramesFromDictionary(sheet, texture, keyPrefixForPath(plistPath));
        // Recorded only once the texture has loaded, so that a sheet that failed can be tried
        // again.
        m_loadedFiles->insert(plistPath);
    }
    sheet->release();
}

void SpriteFrameCache::addFramesFromDictionary(Dictionary* sheet, Texture2D* texture,
                                               const std::string& prefix) {
    if (!sheet)
        return;
    const int format = sheetFormat(sheet);
    auto* frames = dynamic_cast<Dictionary*>(sheet->objectForKey("frames"));
    if (!frames)
        return;
    // An entry that is not a dictionary or has an unknown format is skipped without stopping the
    // rest.
    for (DictionaryEntry* entry : *frames) {
        const std::string key = prefix + entry->textKey;
        if (m_frames->objectForKey(key))
            continue; // the first sheet that defines a key wins
        auto* frameData = dynamic_cast<Dictionary*>(entry->object);
        if (!frameData)
            continue;
        SpriteFrame* frame = newFrame(frameData, format, texture);
        if (!frame)
            continue;
        m_frames->setObject(frame, key);
        // The dictionary now holds the frame, so the reference from newFrame is given up.
        frame->release();

        if (format == 3) {
            if (auto* aliases = dynamic_cast<Array*>(frameData->objectForKey("aliases"))) {
                for (Object* alias : *aliases) {
                    if (auto* name = dynamic_cast<String*>(alias))
                        m_aliases->setObject(String::create(key), name->str());
                }
            }
        }
    }
}

// Builds one frame with a texture made from just the upper rows of the sheet's image. Neither the
// frame nor the texture enters a cache, and name is the sheet's own key, without prefix or alias
// lookup. The result is autoreleased, or null if any step fails.
SpriteFrame* SpriteFrameCache::frameFromSheetTop(const std::string& plistPath, const std::string& name) {
    FileUtils* files = FileUtils::instance();
    Dictionary* sheet =
        Dictionary::createWithContentsOfFileNoAutorelease(files->fullPathForFilename(plistPath));
    if (!sheet)
        return nullptr;
    const int format = sheetFormat(sheet);
    auto* frames = dynamic_cast<Dictionary*>(sheet->objectForKey("frames"));
    auto* frameData = frames ? dynamic_cast<Dictionary*>(frames->objectForKey(name)) : nullptr;
    SpriteFrame* result = nullptr;
    // This first frame has no texture and serves only to measure how many rows are needed.
    SpriteFrame* placed = frameData ? newFrame(frameData, format, nullptr) : nullptr;
    const std::string texturePath = placed ? sheetTexturePath(sheet, plistPath) : std::string();
    if (placed && !texturePath.empty()) {
        const Rect& rect = placed->getRectInPixels();
        // The rows down to the frame's lower edge, and one more: drawn with filtering, the frame's
        // last row blends with the one below it, as it does on the whole sheet.
        const float bottom =
            std::ceil(rect.origin.y + (placed->isRotated() ? rect.size.width : rect.size.height)) + 1.0f;
        // Checked before the conversion to uint32_t, which is undefined for values out of range.
        // NaN fails the comparisons too.
        if (bottom >= 1.0f && bottom <= 65536.0f) {
            limitImageSides();
            auto* image = new Image();
            if (image->initWithImageFileTop(files->fullPathForFilename(texturePath), uint32_t(bottom))) {
                auto* texture = new Texture2D();
                if (texture->initWithImage(image)) {
                    result = newFrame(frameData, format, texture);
                    result->autorelease();
                }
                // On success the new frame retains the texture, which then lives as long as the
                // frame needs it.
                texture->release();
            }
            image->release();
        }
    }
    if (placed)
        placed->release();
    sheet->release();
    return result;
}

void SpriteFrameCache::removeFramesFromFile(const std::string& plistPath) {
    Dictionary* sheet = Dictionary::createWithContentsOfFileNoAutorelease(
        FileUtils::instance()->fullPathForFilename(plistPath));
    // If the list cannot be read, its keys are unknown: the frames stay and the path still counts
    // as loaded.
    if (!sheet)
        return;
    removeFramesFromDictionary(sheet, keyPrefixForPath(plistPath));
    m_loadedFiles->erase(plistPath);
    sheet->release();
}

// The prefix must be the one the frames were added with, or the keys will not match. Aliases stay
// behind, and findFrame returns null for one whose target is gone.
void SpriteFrameCache::removeFramesFromDictionary(Dictionary* sheet, const std::string& prefix) {
    if (!sheet)
        return;
    auto* frames = dynamic_cast<Dictionary*>(sheet->objectForKey("frames"));
    if (!frames)
        return;
    // The keys are gathered first and removed in one call afterwards.
    Array* keys = Array::create();
    for (DictionaryEntry* entry : *frames) {
        const std::string key = prefix + entry->textKey;
        if (m_frames->objectForKey(key))
            keys->addObject(String::create(key));
    }
    m_frames->removeObjectsForKeys(keys);
}

SpriteFrame* SpriteFrameCache::findFrame(const std::string& key) const {
    if (auto* frame = static_cast<SpriteFrame*>(m_frames->objectForKey(key)))
        return frame;
    // An alias is followed one step only, since its target is looked up among the frames and not
    // among the aliases.
    if (auto* target = dynamic_cast<String*>(m_aliases->objectForKey(key)))
        return static_cast<SpriteFrame*>(m_frames->objectForKey(target->str()));
    return nullptr;
}

} // namespace engine
