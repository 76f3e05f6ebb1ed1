// The property-list reader on arbitrary bytes, then the game's readers that take property lists, fed
// the same bytes as a file as the game meets them:
// - the reader alone, from memory: the XML parser's events into the maker of dictionaries and
//   arrays, asked once for a dictionary and once for an array, as the file utilities do;
// - a shape list (the collision shapes of the physics objects): every body of the file looked up as
//   defined and mirrored, its anchor and first fixture read, its enclosing circle taken at three
//   scales, and its fixtures attached at those scales, moved and not, to a falling body of a Box2D
//   world stepped for a second. The circles and the bodies stay finite numbers;
// - a sprite sheet beside a texture of its name: its frames loaded, each made into a sprite on the
//   running scene and drawn, then the sheet removed;
// - an animation list beside a sheet it may name: its animations loaded, and each frame of each
//   animation shown on a sprite and drawn.
// FUZZ_PLIST_USE chooses one of the game's readers for a target of its own (1 shapes, 2 sheets,
// 3 animations); without it every reader runs.
#include "FuzzScene.h"
#include "FuzzTempFolder.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/files/DictMaker.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/files/SAXParser.h"
#include "engine/scene/sprites/Animation.h"
#include "engine/scene/sprites/AnimationCache.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/TextureCache.h"
#include "game/world/physics/ShapeCache.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifndef FUZZ_PLIST_USE
#define FUZZ_PLIST_USE 0
#endif

namespace {

constexpr bool kShapes = FUZZ_PLIST_USE == 0 || FUZZ_PLIST_USE == 1;
constexpr bool kSheets = FUZZ_PLIST_USE == 0 || FUZZ_PLIST_USE == 2;
constexpr bool kAnimations = FUZZ_PLIST_USE == 0 || FUZZ_PLIST_USE == 3;

// The fuzzed file's name in the data copy, beside the sample sheet "sheet.plist" and its texture,
// and the texture a sheet of this name takes by default.
const char* const kFile = "anims/fuzz.plist";

engine::Object* read(const uint8_t* data, size_t size, engine::SAXResult kind) {
    engine::DictMaker maker(kind);
    engine::SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(&maker);
    parser.parseData(reinterpret_cast<const char*>(data), size);
    if (kind == engine::SAXResult::Dictionary)
        return maker.takeRootDictionary();
    return maker.takeRootArray();
}

// The text keys of a dictionary of the file's root dictionary.
std::vector<std::string> keysOf(engine::Dictionary* root, const char* name) {
    std::vector<std::string> keys;
    auto* dictionary = root ? dynamic_cast<engine::Dictionary*>(root->objectForKey(name)) : nullptr;
    if (dictionary)
        for (engine::DictionaryEntry* entry : *dictionary)
            keys.push_back(entry->textKey);
    return keys;
}

bool finite(const b2Vec2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

void useShapes(const std::string& path, const std::vector<std::string>& bodies) {
    ShapeCache& shapes = ShapeCache::instance();
    shapes.clear();
    shapes.loadBodies(path, "fuzz-");
    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef groundDefinition;
    b2Body* ground = world.CreateBody(&groundDefinition);
    b2PolygonShape floor;
    floor.SetAsBox(50.0f, 1.0f, b2Vec2(0.0f, -5.0f), 0.0f);
    ground->CreateFixture(&floor, 0.0f);
    std::vector<b2Body*> made;
    for (const std::string& body : bodies) {
        const std::string key = "fuzz-" + body;
        for (bool mirrored : {false, true}) {
            shapes.anchorPoint(key, mirrored);
            shapes.firstFixtureDef(key, mirrored);
            for (float scale : {1.0f, 0.5f, 2.0f}) {
                b2Vec2 centre;
                float radius = 0.0f;
                shapes.boundingCircle(key, mirrored, scale, centre, radius);
                if (!finite(centre) || !std::isfinite(radius) || radius < 0.0f)
                    __builtin_trap();
                b2BodyDef definition;
                definition.type = b2_dynamicBody;
                definition.position.Set(static_cast<float>(made.size() % 10), 5.0f);
                b2Body* falling = world.CreateBody(&definition);
                if (scale == 1.0f)
                    shapes.attachFixtures(falling, key, mirrored, scale);
                else
                    shapes.attachFixturesOffset(falling, key, scale, 0.25f, -0.5f, mirrored);
                made.push_back(falling);
            }
        }
    }
    for (int step = 0; step < 60; ++step)
        world.Step(1.0f / 60.0f, 8, 3);
    for (b2Body* body : made)
        if (!finite(body->GetPosition()) || !std::isfinite(body->GetAngle()))
            __builtin_trap();
}

void showOnScene(engine::Sprite* sprite) {
    engine::Scene* scene = FuzzScene::scene();
    if (!sprite || !scene)
        return;
    scene->addChild(sprite);
    FuzzScene::frame(1.0f / 30.0f);
    sprite->removeFromParent();
}

void useSheet(const std::vector<std::string>& frames) {
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::instance();
    cache->addFramesFromFile(kFile);
    const std::string prefix = engine::SpriteFrameCache::keyPrefixForPath(kFile);
    for (const std::string& name : frames)
        if (engine::SpriteFrame* frame = cache->findFrame(prefix + name))
            showOnScene(engine::Sprite::createWithFrame(frame));
    cache->removeFramesFromFile(kFile);
}

void useAnimations(const std::vector<std::string>& animations) {
    engine::AnimationCache* cache = engine::AnimationCache::instance();
    cache->addAnimationsFromFile(kFile);
    engine::Sprite* sprite = engine::Sprite::create();
    engine::Scene* scene = FuzzScene::scene();
    if (!scene)
        return;
    scene->addChild(sprite);
    for (const std::string& name : animations) {
        engine::Animation* animation = cache->findAnimation(name);
        if (!animation)
            continue;
        animation->getDuration();
        const uint32_t count = animation->getFrames() ? animation->getFrames()->count() : 0;
        for (uint32_t i = 0; i < count; ++i) {
            sprite->setDisplayFrameWithAnimationName(name, i);
            FuzzScene::frame(1.0f / 30.0f);
        }
    }
    sprite->removeFromParent();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The data copy: the sample sheet and its texture, which also serves as the fuzzed sheet's own.
    const std::filesystem::path data = FuzzTempFolder::path() / "Resources";
    std::error_code ignored;
    std::filesystem::create_directories(data / "anims", ignored);
#ifdef QUILLOW_SHEET_FIXTURES
    for (const char* name : {"sheet.plist", "sheet.png"})
        std::filesystem::copy_file(std::filesystem::path(QUILLOW_SHEET_FIXTURES) / name,
                                   data / "anims" / name, std::filesystem::copy_options::overwrite_existing,
                                   ignored);
    std::filesystem::copy_file(std::filesystem::path(QUILLOW_SHEET_FIXTURES) / "sheet.png",
                               data / "anims" / "fuzz.png", std::filesystem::copy_options::overwrite_existing,
                               ignored);
#endif
    engine::FileUtils::instance()->setSearchPaths({data.string() + "/"});
    if (kSheets || kAnimations)
        FuzzScene::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Dictionary* root = nullptr;
    for (engine::SAXResult kind : {engine::SAXResult::Dictionary, engine::SAXResult::Array}) {
        engine::Object* result = read(data, size, kind);
        if (kind == engine::SAXResult::Dictionary)
            root = dynamic_cast<engine::Dictionary*>(result);
        else if (result)
            result->release();
    }

    const std::filesystem::path path = FuzzTempFolder::path() / "Resources" / kFile;
    FuzzTempFolder::write((std::filesystem::path("Resources") / kFile).string(), data, size);
    if (kShapes)
        useShapes(path.string(), keysOf(root, "bodies"));
    if (kSheets)
        useSheet(keysOf(root, "frames"));
    if (kAnimations)
        useAnimations(keysOf(root, "animations"));
    if (root)
        root->release();

    engine::AnimationCache::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::TextureCache::destroyInstance();
    engine::PoolManager::instance()->pop();
    return 0;
}
