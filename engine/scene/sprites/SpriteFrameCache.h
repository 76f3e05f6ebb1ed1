#pragma once

#include "engine/core/base/Object.h"

#include <set>
#include <string>

namespace engine {

class Dictionary;
class SpriteFrame;
class Texture2D;

// Every frame of the loaded sprite sheets by key. A frame's key is the sheet path's folder (as the
// caller spelled it, cut at the last "/" or "\"), then "/", then the frame's name; a sheet path without
// a folder keys its frames by their plain names. Aliases are kept without the prefix.
class SpriteFrameCache : public Object {
public:
    ~SpriteFrameCache() override;

    static SpriteFrameCache* instance();
    static void destroyInstance();

    bool init();

    // Loads a sheet once; a sheet whose texture or property list cannot be read adds nothing and stays
    // loadable.
    void addFramesFromFile(const std::string& plistPath);
    // Adds the sheet's frames under prefix + name; a key already held keeps its frame.
    void addFramesFromDictionary(Dictionary* sheet, Texture2D* texture, const std::string& prefix);
    // The frame of that name over a texture of its own, made of the sheet's picture down to the
    // frame's lower edge only (the whole picture when it is no PNG or is interlaced); the frame is not
    // kept, and the sheet stays unloaded. For a picture that must show before its whole sheet is read.
    // Null (autoreleased otherwise) when the sheet, the name or the picture cannot be read.
    SpriteFrame* frameFromSheetTop(const std::string& plistPath, const std::string& name);
    // Removes the sheet's frames and forgets that it was loaded; aliases stay.
    void removeFramesFromFile(const std::string& plistPath);
    void removeFramesFromDictionary(Dictionary* sheet, const std::string& prefix);

    // The frame under the key, else the frame an alias of that name points to, else null.
    SpriteFrame* findFrame(const std::string& key) const;

    // The prefix of the frame keys of a sheet loaded from this path: its folder and "/", or empty.
    static std::string keyPrefixForPath(const std::string& plistPath);

private:
    SpriteFrameCache() = default;

    Dictionary* m_frames = nullptr;
    Dictionary* m_aliases = nullptr;
    std::set<std::string>* m_loadedFiles = nullptr;
};

} // namespace engine
