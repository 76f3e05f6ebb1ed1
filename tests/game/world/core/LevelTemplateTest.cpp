// The editor's templates: a background template brings its scenery layers, a foreground template
// its playing layer, each without the kinds of objects it leaves out; damaged templates fail
// without leaving the objects they read aside.
#include "LevelTestWorld.h"
#include "game/world/core/LevelContainer.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

class LevelTemplateTest : public LevelTestWorld {
protected:
    void SetUp() override {
        LevelTestWorld::SetUp();
        q::registerObjectCreator(q::ObjectType::Background,
                                 [](World*, int32_t) { return new ValueObject(4); });
    }

    ValueObject* addValue(int32_t type, int32_t value, int32_t layer) {
        auto* object = new ValueObject(type, value);
        object->setLayer(layer, false);
        return add(object, 20.0f, 3.0f);
    }

    // A template: the markers, an obstacle and a background on the playing layer (11, 44) and on a
    // scenery layer (22, 33).
    ByteBuffer templateBytes(bool compress) {
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        buildMinimalLevel();
        addValue(q::ObjectType::Obstacle, 11, 0);
        addValue(q::ObjectType::Obstacle, 22, 2);
        addValue(q::ObjectType::Background, 33, 2);
        addValue(q::ObjectType::Background, 44, 0);
        ByteBuffer bytes = save(compress);
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        return bytes;
    }

    // The edited level: its markers, a background of its own (55) and an obstacle (66).
    void buildEditedLevel(bool withPlayingLayer) {
        if (withPlayingLayer) {
            buildMinimalLevel();
            addValue(q::ObjectType::Obstacle, 66, 0);
        }
        addValue(q::ObjectType::Background, 55, 2);
    }

    std::set<int32_t> values() const {
        std::set<int32_t> found;
        for (const q::GameObject* object : world->m_allObjects) {
            if (auto* value = dynamic_cast<const ValueObject*>(object)) {
                found.insert(value->value);
            }
        }
        return found;
    }
};

TEST_F(LevelTemplateTest, EachTemplateBringsItsOwnLayers) {
    for (bool compress : {false, true}) {
        ByteBuffer bytes = templateBytes(compress);
        buildEditedLevel(true);
        ASSERT_EQ(LevelFile::loadBackgroundTemplate(*world, bytes), 0);
        EXPECT_FALSE(LevelFile::sMergingObjects);
        EXPECT_EQ(values(), (std::set<int32_t>{22, 33, 55, 66})) << "compressed " << compress;
        EXPECT_EQ(world->checkpoints().list().size(), 2u) << "the level's markers stay its own";
        EXPECT_EQ(world->m_allObjects.size(), 5u + 4u);

        bytes = templateBytes(compress);
        buildEditedLevel(false); // the editor emptied the playing layer
        ASSERT_EQ(LevelFile::loadForegroundTemplate(*world, bytes), 0);
        EXPECT_EQ(values(), (std::set<int32_t>{11, 55})) << "compressed " << compress;
        EXPECT_EQ(world->checkpoints().list().size(), 2u)
            << "the template's markers come with its playing layer";
        EXPECT_EQ(world->m_backgrounds.size(), 1u);
    }
}

TEST_F(LevelTemplateTest, DamagedTemplates) {
    const ByteBuffer whole = templateBytes(false);
    // The object list ends early: the foreground load fails; the background load ends there as at
    // the end of the file, and keeps what it read of its scenery layers.
    const ByteBuffer cut(whole.data(), whole.size() / 2);
    struct Case {
        const char* name;
        ByteBuffer bytes;
        int32_t background;
        int32_t foreground;
    } cases[] = {
        {"not a level", ByteBuffer(reinterpret_cast<const uint8_t*>("garbage bytes!"), 14), 1, 1},
        {"empty", ByteBuffer(), 1, 1},
    };
    for (Case& c : cases) {
        for (bool background : {true, false}) {
            world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
            ByteBuffer bytes = c.bytes;
            EXPECT_EQ(background ? LevelFile::loadBackgroundTemplate(*world, bytes)
                                 : LevelFile::loadForegroundTemplate(*world, bytes),
                      background ? c.background : c.foreground)
                << c.name << (background ? ", background" : ", foreground");
            EXPECT_TRUE(world->m_allObjects.empty()) << c.name;
            EXPECT_FALSE(LevelFile::sMergingObjects);
        }
    }
    // Cut inside the chunks: whatever the result, the objects left out (markers, edges) are not
    // lost in memory (the sanitizer build checks) and nothing of the other layer stays.
    for (bool background : {true, false}) {
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        ByteBuffer bytes = cut;
        const int32_t result = background ? LevelFile::loadBackgroundTemplate(*world, bytes)
                                          : LevelFile::loadForegroundTemplate(*world, bytes);
        EXPECT_NE(result, 2);
        EXPECT_TRUE(world->checkpoints().list().empty() || !background);
        EXPECT_FALSE(LevelFile::sMergingObjects);
    }
    // A newer data version is refused before anything is read.
    ByteBuffer patched;
    LevelFile::HeadRecord header{LevelFile::tag("QLW1"), 0, 0, 0, LevelFile::currentDataVersion + 1};
    LevelFile::writeHeader(patched, header);
    patched.appendBytes(whole.data() + 27, whole.data() + whole.size());
    for (bool background : {true, false}) {
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        ByteBuffer bytes = patched;
        EXPECT_EQ(background ? LevelFile::loadBackgroundTemplate(*world, bytes)
                             : LevelFile::loadForegroundTemplate(*world, bytes),
                  2);
        EXPECT_TRUE(world->m_allObjects.empty());
    }
}

TEST_F(LevelTemplateTest, KeepingSceneryTakesOnlyLevelData) {
    ByteBuffer bytes = templateBytes(true);
    buildEditedLevel(false);
    ByteBuffer garbage(reinterpret_cast<const uint8_t*>("garbage bytes!"), 14);
    EXPECT_EQ(world->m_level->loadTemplateKeepingScenery(garbage), 1);
    EXPECT_EQ(values(), (std::set<int32_t>{55}));
    EXPECT_EQ(world->m_level->loadTemplateKeepingScenery(bytes), 0);
    EXPECT_EQ(values(), (std::set<int32_t>{11, 55}));
    EXPECT_FALSE(world->m_level->loading);
    const ByteBuffer whole = templateBytes(false);
    buildEditedLevel(false);
    EXPECT_EQ(world->m_level->loadTemplateKeepingScenery(ByteBuffer(whole.data(), whole.size() - 30)), 1)
        << "a damaged template is not reported as read";
    EXPECT_FALSE(world->m_level->loading);
}

} // namespace
