#pragma once
// Pieces the element tests share: definition documents parsed from text and sprite frames of a
// given size without a texture.
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "services/gamedata/GameDocuments.h"

#include <string>

namespace elementtest {

// Parses the text into the document; the text is kept for as long as the document points into it.
inline void parseInto(XmlDocument& document, std::string& keep, const std::string& text) {
    keep = text;
    document.clear();
    document.parse<0>(keep.data());
}

// Adds a frame of w by h points under the key (without a texture: sizes only).
inline void addFrame(const std::string& key, float w, float h, engine::Texture2D* texture = nullptr) {
    using engine::String;
    auto* frame = engine::Dictionary::create();
    frame->setObject(String::create("0"), "x");
    frame->setObject(String::create("0"), "y");
    frame->setObject(String::create(std::to_string(w)), "width");
    frame->setObject(String::create(std::to_string(h)), "height");
    frame->setObject(String::create("0"), "offsetX");
    frame->setObject(String::create("0"), "offsetY");
    frame->setObject(String::create(std::to_string(static_cast<int>(w))), "originalWidth");
    frame->setObject(String::create(std::to_string(static_cast<int>(h))), "originalHeight");
    auto* frames = engine::Dictionary::create();
    frames->setObject(frame, key);
    auto* sheet = engine::Dictionary::create();
    sheet->setObject(frames, "frames");
    engine::SpriteFrameCache::instance()->addFramesFromDictionary(sheet, texture, "");
}

} // namespace elementtest
