/*
 * Turns animation property lists into Animation objects and keeps them by name in one dictionary,
 * held by a shared instance that is created on first use. Loading runs from file to dictionary:
 * the sprite sheets named there go into SpriteFrameCache, then the parser for the list's format
 * builds AnimationFrames from sprite frames looked up by name in that cache. Entries of the wrong
 * type and frame names that are not found are skipped, so one bad entry does not stop the rest.
 * Sprites fetch the results through findAnimation.
 */
#include "engine/scene/sprites/AnimationCache.h"

#include "engine/core/containers/Array.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/sprites/Animation.h"
#include "engine/scene/sprites/AnimationFrame.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/sprites/SpriteFrameCache.h"

namespace engine {

namespace {

AnimationCache* animationCacheInstance = nullptr;

} // namespace

AnimationCache::AnimationCache() {
    // The reference taken here keeps the dictionary alive as long as the cache, and the destructor
    // gives it back.
    assignRetained(m_animations, Dictionary::create());
}

AnimationCache::~AnimationCache() {
    if (m_animations)
        m_animations->release();
}

AnimationCache* AnimationCache::instance() {
    if (!animationCacheInstance)
        animationCacheInstance = new AnimationCache();
    return animationCacheInstance;
}

void AnimationCache::destroyInstance() {
    if (animationCacheInstance) {
        AnimationCache* cache = animationCacheInstance;
        // The pointer is cleared before the release, so an instance() call made during destruction
        // cannot return the dying cache.
        animationCacheInstance = nullptr;
        cache->release();
    }
}

void AnimationCache::addAnimationsFromFile(const std::string& plistPath) {
    Dictionary* dictionary = Dictionary::createWithContentsOfFile(plistPath);
    if (!dictionary)
        return;
    addAnimationsFromDictionary(dictionary, plistPath.c_str());
}

void AnimationCache::addAnimationsFromDictionary(Dictionary* dictionary, const char* plistPath) {
    if (!dictionary)
        return;
    auto* animations = dynamic_cast<Dictionary*>(dictionary->objectForKey("animations"));
    if (!animations)
        return;

    // A list without a properties dictionary counts as format 1. With one, its own format value
    // decides, and any value other than 1 or 2 adds no animations, although the sheets are still
    // loaded.
    int format = 1;
    if (auto* properties = dynamic_cast<Dictionary*>(dictionary->objectForKey("properties"))) {
        format = properties->textForKey("format")->toInt();
        if (auto* sheets = dynamic_cast<Array*>(properties->objectForKey("spritesheets"))) {
            for (Object* object : *sheets) {
                auto* sheet = dynamic_cast<String*>(object);
                if (!sheet)
                    continue;
                std::string path = sheet->str();
                if (plistPath)
                    path = FileUtils::instance()->fullPathFromRelativeFile(path, plistPath);
                // The sheets must be in the frame cache before a parser runs, because both parsers
                // drop each frame they cannot find there.
                SpriteFrameCache::instance()->addFramesFromFile(path);
            }
        }
    }

    if (format == 1)
        parseFormat1(animations);
    else if (format == 2)
        parseFormat2(animations);
}

void AnimationCache::parseFormat1(Dictionary* animations) {
    SpriteFrameCache* frameCache = SpriteFrameCache::instance();
    for (DictionaryEntry* entry : *animations) {
        auto* data = dynamic_cast<Dictionary*>(entry->object);
        if (!data)
            continue;
        auto* names = dynamic_cast<Array*>(data->objectForKey("frames"));
        if (!names)
            continue;
        const float delay = data->textForKey("delay")->toFloat();

        Array* frames = Array::createWithCapacity(names->count());
        for (Object* object : *names) {
            auto* name = dynamic_cast<String*>(object);
            SpriteFrame* spriteFrame = name ? frameCache->findFrame(name->str()) : nullptr;
            if (!spriteFrame)
                continue;
            auto* frame = new AnimationFrame();
            frame->initWithSpriteFrame(spriteFrame, 1.0f, nullptr);
            frames->addObject(frame);
            // The array now holds the frame, so the reference from new is dropped.
            frame->release();
        }
        // When no name was found nothing is stored, and an animation already kept under this name
        // stays.
        if (frames->count() > 0)
            m_animations->setObject(Animation::create(frames, delay, 1), entry->textKey);
    }
}

// Format 2 describes each frame by a dictionary with its own delay units and an optional
// notification dictionary, which becomes the frame's user info. With 0.1 seconds per unit, a frame
// of 3 units lasts 0.3 seconds. Unlike format 1, an animation is stored even when all its frames
// were skipped.
void AnimationCache::parseFormat2(Dictionary* animations) {
    SpriteFrameCache* frameCache = SpriteFrameCache::instance();
    for (DictionaryEntry* entry : *animations) {
        auto* data = dynamic_cast<Dictionary*>(entry->object);
        if (!data)
            continue;
        const std::string loopsText = data->textForKey("loops")->str();
        const bool restore = data->textForKey("restoreOriginalFrame")->toBool();
        auto* frameList = dynamic_cast<Array*>(data->objectForKey("frames"));
        if (!frameList)
            continue;

        Array* frames = Array::createWithCapacity(frameList->count());
        for (Object* object : *frameList) {
            auto* frameData = dynamic_cast<Dictionary*>(object);
            if (!frameData)
                continue;
            SpriteFrame* spriteFrame = frameCache->findFrame(frameData->textForKey("spriteframe")->str());
            if (!spriteFrame)
                continue;
            auto* frame = new AnimationFrame();
            frame->initWithSpriteFrame(spriteFrame, frameData->textForKey("delayUnits")->toFloat(),
                                       dynamic_cast<Dictionary*>(frameData->objectForKey("notification")));
            frames->addObject(frame);
            frame->release();
        }

        const float delayPerUnit = data->textForKey("delayPerUnit")->toFloat();
        // Empty text means one loop; otherwise the number is used as written, so "3" gives 3 and
        // "0" gives 0.
        const uint32_t loops = loopsText.empty() ? 1u : static_cast<uint32_t>(String(loopsText).toInt());
        auto* animation = new Animation();
        animation->initWithAnimationFrames(frames, delayPerUnit, loops);
        animation->setRestoreOriginalFrame(restore);
        m_animations->setObject(animation, entry->textKey);
        animation->release();
    }
}

Animation* AnimationCache::findAnimation(const std::string& name) const {
    // The cast is unchecked because the parsers put nothing but Animation objects into the
    // dictionary. No reference is added for the caller.
    return static_cast<Animation*>(m_animations->objectForKey(name));
}

} // namespace engine
