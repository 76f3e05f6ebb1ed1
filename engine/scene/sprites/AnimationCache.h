#pragma once

#include "engine/core/base/Object.h"

#include <string>

namespace engine {

class Animation;
class Dictionary;

// Animations by name, read from animation property lists (formats 1 and 2). The sprite sheets an
// animation file names are loaded first, relative to the animation file.
class AnimationCache : public Object {
public:
    ~AnimationCache() override;

    static AnimationCache* instance();
    static void destroyInstance();

    // A file that cannot be read adds nothing.
    void addAnimationsFromFile(const std::string& plistPath);
    // plistPath may be null: the sheets are then loaded by their names as written.
    void addAnimationsFromDictionary(Dictionary* dictionary, const char* plistPath);
    Animation* findAnimation(const std::string& name) const;

private:
    AnimationCache();

    void parseFormat1(Dictionary* animations);
    void parseFormat2(Dictionary* animations);

    Dictionary* m_animations = nullptr;
};

} // namespace engine
