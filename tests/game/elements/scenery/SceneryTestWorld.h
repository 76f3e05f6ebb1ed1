#pragma once

// A headless world for the scenery classes: the definition files of the minimal fixture set with
// a background.xml, tools.xml and eyes.xml of the scenery's own, three sprite frames of a texture
// that is never uploaded, the label's font, the scenery classes in the object factory, and a
// render layer that records what is filed with it.
#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/Texture2D.h"
#include "game/elements/scenery/SceneryRegistration.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "services/user/DeviceProfile.h"
#include "tests/support/GameDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// What the render layer was given: each node with where it is filed.
class RecordingRenderer : public WorldRenderer {
public:
    struct Entry {
        engine::Node* node = nullptr;
        int32_t layer = 0;
        int32_t z = 0;
        int32_t tag = 0;
        bool grouped = false;
        uint32_t source = 0;
        uint32_t destination = 0;
    };

    void addSprite(engine::Sprite* sprite, int32_t layer, int32_t z, int32_t tag, bool) override {
        add(Entry{reinterpret_cast<engine::Node*>(sprite), layer, z, tag});
    }
    void removeSprite(engine::Sprite* sprite) override { remove(reinterpret_cast<engine::Node*>(sprite)); }
    void spriteMoved(engine::Sprite*) override {}
    void reorderSprite(engine::Sprite*, int32_t, int32_t, int32_t) override {}
    void addNode(engine::Node* node, int32_t layer, int32_t z, int32_t tag) override {
        add(Entry{node, layer, z, tag});
    }
    void removeNode(engine::Node* node) override { remove(node); }
    void moveNode(engine::Node* node, int32_t z, int32_t layer, int32_t tag) override {
        if (Entry* entry = find(node)) {
            entry->z = z;
            entry->layer = layer;
            entry->tag = tag;
        }
    }
    void addGroupedNode(engine::Node* node, int32_t layer, int32_t z, int32_t tag, uint32_t source,
                        uint32_t destination) override {
        add(Entry{node, layer, z, tag, true, source, destination});
    }
    void removeGroupedNode(engine::Node* node) override { remove(node); }
    void updateGroupedNode(engine::Node* node, int32_t layer, int32_t z, int32_t tag, bool, uint32_t source,
                           uint32_t destination) override {
        if (Entry* entry = find(node)) {
            *entry = Entry{node, layer, z, tag, true, source, destination};
        }
    }
    void addLayer(int32_t layer, int32_t z, float ratioX, float ratioY) override {
        layers.push_back(Layer{layer, z, ratioX, ratioY, entries.size()});
    }
    void anchorToCamera(engine::Node* node) override { overlays.push_back(node); }
    void releaseFromCamera(engine::Node* node) override { std::erase(overlays, node); }

    Entry* find(const void* node) {
        for (Entry& entry : entries) {
            if (entry.node == node) {
                return &entry;
            }
        }
        return nullptr;
    }

    std::vector<Entry> entries;
    std::vector<engine::Node*> overlays;
    // The world layers registered, in order, with how many nodes had been filed before each.
    struct Layer {
        int32_t id = 0;
        int32_t z = 0;
        float ratioX = 0.0f;
        float ratioY = 0.0f;
        size_t entriesBefore = 0;
    };
    std::vector<Layer> layers;
    int32_t adds = 0;

private:
    void add(const Entry& entry) {
        ++adds;
        entries.push_back(entry);
    }
    void remove(const engine::Node* node) {
        std::erase_if(entries, [node](const Entry& entry) { return entry.node == node; });
    }
};

// Four themes in the order dawn, day, dusk, night, each with its folder, graphics of layers 0, 1,
// 2, 8, 9 and 10 under the same ids in every theme (the layer's number plus 100), graphic 1 with
// three colour variants and graphic 50 with a folder of its own. The layers move at 1, except 9
// (0.25) and the ground layer 10 (0.5); layer 8 gives no speed.
inline std::string sceneryBackgroundXml() {
    std::string xml = "<backgrounds>";
    for (const char* time : {"dawn", "day", "dusk", "night"}) {
        xml += std::string("<theme name=\"") + time + "\" folder=\"scenery-" + time + "\"><layers>";
        for (int layer : {0, 1, 2, 8, 9, 10}) {
            const char* speed = layer == 10  ? " speed=\"0.5\""
                                : layer == 9 ? " speed=\"0.25\""
                                : layer == 8 ? ""
                                             : " speed=\"1\"";
            xml += "<layer id=\"" + std::to_string(layer) + "\"" + speed + "><graphics>";
            xml += "<graphic id=\"" + std::to_string(100 + layer) + "\" filename=\"hill.png\"/>";
            if (layer == 2) {
                xml += "<graphic id=\"1\" filename=\"hill.png\" opacity=\"1\">"
                       "<color id=\"0\" r=\"255\" g=\"255\" b=\"255\"/><color id=\"1\" r=\"255\"/>"
                       "<color id=\"2\" b=\"200\"/></graphic>";
                xml += "<graphic id=\"50\" filename=\"rock.png\" folder=\"scenery-shared\"/>";
            }
            xml += "</graphics></layer>";
        }
        xml += "</layers></theme>";
    }
    return xml + "</backgrounds>";
}

// Fillers with red (1), green (2) and blue (3) and black (0); the label's colours; the toner's
// list with white (0), a second white (4, whose later twin is yellow) and red (7), and blue (3).
inline const char* sceneryToolsXml() {
    return "<tools><general>"
           "<filler_rectangle gfx=\"filler-rect.png\" collision=\"filler-rect\">"
           "<color id=\"0\" r=\"0\" g=\"0\" b=\"0\"/><color id=\"1\" r=\"255\"/><color id=\"2\" g=\"255\"/>"
           "<color id=\"3\" b=\"255\"/></filler_rectangle>"
           "<filler_circle gfx=\"filler-circle.png\" collision=\"filler-circle\">"
           "<color id=\"0\"/><color id=\"1\" r=\"255\"/><color id=\"3\" b=\"255\"/></filler_circle>"
           "<label gfx=\"label.png\" collision=\"label\"><color id=\"0\" r=\"255\" g=\"255\" b=\"255\"/>"
           "<color id=\"1\" r=\"10\" g=\"20\" b=\"30\"/></label>"
           "<toner gfx=\"toner.png\" collision=\"toner\">"
           "<color id=\"0\" r=\"255\" g=\"255\" b=\"255\"/><color id=\"4\" r=\"255\" g=\"255\" b=\"255\"/>"
           "<color id=\"4\" r=\"255\" g=\"255\" b=\"0\"/><color id=\"7\" r=\"255\"/><color id=\"3\" "
           "b=\"255\"/>"
           "</toner></general></tools>";
}

inline const char* sceneryEyesXml() {
    return "<eyes><eye filename=\"eye.png\" spacing=\"32\"/><eye id=\"3\" filename=\"eye.png\" "
           "spacing=\"64\"/></eyes>";
}

// The definition files, the label's font and the sprite frames of the scenery tests; leaves no game
// data, frames or classes behind.
class SceneryData {
public:
    SceneryData() {
        data.write("background.xml", sceneryBackgroundXml());
        data.write("tools.xml", sceneryToolsXml());
        data.write("eyes.xml", sceneryEyesXml());
        std::filesystem::create_directories(data.tree.path("fonts"));
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                   data.tree.path("fonts/American Captain.ttf"));
        loaded = data.load();
        q::registerSceneryClasses();
    }
    ~SceneryData() {
        q::clearObjectCreators();
        LevelContainer::setSceneryPieceMaker(nullptr);
        WorldServices::clear();
        DeviceProfile::instance().performanceClass = savedClass;
        engine::PoolManager::purge();
        engine::SpriteFrameCache::destroyInstance();
    }
    SceneryData(const SceneryData&) = delete;
    SceneryData& operator=(const SceneryData&) = delete;

    // The frames of tests/fixtures/scenery/frames.plist on the texture, under the folder prefix
    // ("scenery-dawn/" ...; "" for none).
    static void addFrames(const std::string& prefix, engine::Texture2D* texture) {
        engine::Dictionary* sheet = engine::Dictionary::createWithContentsOfFile(
            std::string(QUILLOW_FIXTURES) + "/scenery/frames.plist");
        ASSERT_NE(sheet, nullptr);
        engine::SpriteFrameCache::instance()->addFramesFromDictionary(sheet, texture, prefix);
    }

    GameDataFolder data;
    bool loaded = false;
    int32_t savedClass = DeviceProfile::instance().performanceClass;
};

class SceneryTestWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scenery.loaded);
        // The eyes take their blink seed from the clock.
        clock.now = 1234567000000;
        platform::setClock(&clock);
        texture = new engine::Texture2D();
        for (const char* prefix :
             {"scenery-dawn/", "scenery-day/", "scenery-dusk/", "scenery-night/", "scenery-shared/", ""}) {
            SceneryData::addFrames(prefix, texture);
        }
        makeWorld(0);
    }

    void TearDown() override {
        world.reset();
        engine::PoolManager::purge();
        texture->release();
        platform::setClock(nullptr);
    }

    void makeWorld(int32_t timeOfDay) {
        world.reset();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo(timeOfDayFrom(timeOfDay)));
    }

    // The record the object writes.
    static ByteBuffer recordOf(const q::GameObject& object) {
        ByteBuffer buffer;
        EXPECT_EQ(object.writeRecord(buffer, {}), 0);
        return buffer;
    }

    // A new object of the type reads the bytes with that version; null when the read failed.
    template <typename T> static std::unique_ptr<T> readBack(int32_t version, ByteBuffer bytes) {
        auto object = std::make_unique<T>(World::instance());
        if (object->readRecord(version, bytes, {}, {}) != 0) {
            return nullptr;
        }
        return object;
    }

    SceneryData scenery;
    platform::FakeClock clock;
    RecordingRenderer renderer;
    std::unique_ptr<World> world;
    engine::Texture2D* texture = nullptr;
};
