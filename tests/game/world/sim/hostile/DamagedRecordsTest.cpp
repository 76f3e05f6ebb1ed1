// Level files with one number changed, as a hostile file or a careless level maker would, read by the
// game's own level reader with every class the launch registers, then started and run for two
// seconds of play: each is damaged (result 1) or runs with every body at a finite place; none ends
// the process or reads freed memory (the sanitiser build runs them).
#include "engine/core/base/EngineLog.h"
#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/forces/ForceObject.h"
#include "game/elements/forces/GravityChanger.h"
#include "game/elements/forces/Magnet.h"
#include "game/elements/forces/TimeScape.h"
#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/Portal.h"
#include "game/elements/machinery/KeyframeCamera.h"
#include "game/elements/machinery/LinkerObject.h"
#include "game/elements/machinery/ObjectEmitter.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/Edge.h"
#include "game/elements/markers/EndPoint.h"
#include "game/elements/markers/MultiplayerStart.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/elements/scenery/Background.h"
#include "game/logic/EventSound.h"
#include "game/logic/EventTransforms.h"
#include "game/logic/EventWorld.h"
#include "game/logic/Filter.h"
#include "game/logic/Trigger.h"
#include "game/logic/TriggerArea.h"
#include "game/logic/TriggerButton.h"
#include "game/logic/ValueSourceState.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/player/ItemKinds.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/LinkRegistry.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "game/world/sim/GameRegistration.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

template <typename T> std::string bytesOf(T value) {
    static_assert(sizeof(T) == 4);
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// The chunks of an uncompressed level file: tag, version, payload; written back with their lengths.
struct Chunk {
    std::string tag;
    int16_t version = 0;
    std::string payload;
};

std::vector<Chunk> chunksOf(const std::string& file) {
    std::vector<Chunk> chunks;
    size_t at = 0;
    while (at + 10 <= file.size()) {
        Chunk chunk;
        // A tag is an int32 of its four letters, the first the most significant: reversed on disk.
        chunk.tag = std::string(file.rbegin() + static_cast<std::ptrdiff_t>(file.size() - at - 4),
                                file.rbegin() + static_cast<std::ptrdiff_t>(file.size() - at));
        std::memcpy(&chunk.version, file.data() + at + 4, 2);
        int32_t length = 0;
        std::memcpy(&length, file.data() + at + 6, 4);
        chunk.payload = file.substr(at + 10, static_cast<size_t>(length));
        at += 10 + static_cast<size_t>(length);
        chunks.push_back(chunk);
    }
    return chunks;
}

std::string fileOf(const std::vector<Chunk>& chunks) {
    std::string file;
    for (const Chunk& chunk : chunks) {
        const auto length = static_cast<int32_t>(chunk.payload.size());
        file += std::string(chunk.tag.rbegin(), chunk.tag.rend());
        file.append(reinterpret_cast<const char*>(&chunk.version), 2);
        file.append(reinterpret_cast<const char*>(&length), 4);
        file += chunk.payload;
    }
    return file;
}

// A record's bytes, field by field.
struct Record {
    std::string bytes;
    Record& f(float value) {
        bytes += bytesOf(value);
        return *this;
    }
    Record& u8(uint8_t value) {
        bytes += static_cast<char>(value);
        return *this;
    }
};

class DamagedRecordsTest : public ::testing::Test {
public:
    void SetUp() override {
        q::registerGameLibraries();
        newWorld();
    }
    void TearDown() override {
        world.reset();
        World::setAvatarMaker(nullptr);
        WorldServices::clear();
        q::clearObjectCreators();
    }

    void newWorld() {
        world.reset();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&clock);
    }

    template <typename T> T* place(T* object, float x, float y) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(object, true, true);
        return object;
    }

    // Borders at 0 and 70, checkpoints at 5 and 60, the end point on the last.
    void markers() {
        place(new q::LevelBorderMarker(World::instance()), 0.0f, 5.0f);
        tools::addCheckpoints(*world, {5.0f, 60.0f});
        place(new q::EndPoint(World::instance()), 60.0f, 5.0f);
        place(new q::LevelBorderMarker(World::instance()), 70.0f, 5.0f);
    }

    std::string saved() {
        ByteBuffer bytes;
        EXPECT_EQ(LevelFile::save(*world, world->m_levelObjects, bytes, false), 0);
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    // An object of each kind after the markers (objects 0 to 4 of the file): the obstacle is object
    // 5, the item 6, the portals 7 and 8, the laser (on no emitter) 9, the force 12.
    std::vector<q::GameObject*> everyKind() {
        using namespace q::SignalSystem;
        return {
            place(new q::Obstacle(World::instance(), 1, q::Position{10.0f, 2.0f, 0.0f}), 10.0f, 2.0f),
            place(q::placeItemOfKind(world.get(), 2, q::Position{12.0f, 3.0f, 0.0f}), 12.0f, 3.0f),
            place(new q::Portal(world.get()), 14.0f, 3.0f),
            place(new q::Portal(world.get()), 18.0f, 3.0f),
            place(new q::Laser(world.get()), 20.0f, 3.0f),
            place(new q::Magnet(world.get()), 22.0f, 4.0f),
            place(new q::BlowVacuum(world.get()), 24.0f, 6.0f),
            place(new q::ForceObject(world.get()), 26.0f, 3.0f),
            place(new q::GravityChanger(world.get()), 28.0f, 5.0f),
            place(new q::TimeScape(world.get()), 30.0f, 5.0f),
            place(new q::ObjectEmitter(world.get()), 32.0f, 5.0f),
            place(new q::KeyframeCamera(world.get()), 34.0f, 5.0f),
            place(new q::LinkerObject(world.get()), 36.0f, 5.0f),
            place(new TriggerArea(), 38.0f, 3.0f),
            place(new TriggerButton(), 40.0f, 1.0f),
            place(new EventMover(), 42.0f, 3.0f),
            place(new EventRotator(), 43.0f, 3.0f),
            place(new EventScaler(), 44.0f, 3.0f),
            place(new EventCamera(), 45.0f, 3.0f),
            place(new EventSound(), 46.0f, 3.0f),
            place(new EventGameLogic(), 47.0f, 3.0f),
            place(new FilterCompare(), 48.0f, 3.0f),
            place(new ValueSourceRandom(), 49.0f, 3.0f),
        };
    }

    // Reads the file as the game does, then (when it was read) starts and plays 120 ticks: the
    // reader's result.
    int32_t loadAndPlay(const std::string& file, const std::string& name) {
        newWorld();
        ByteBuffer validate(reinterpret_cast<const uint8_t*>(file.data()), file.size());
        world->m_level->load(validate, true);
        ByteBuffer bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
        const int32_t result = world->m_level->load(bytes, false);
        if (result == 0 && world->m_physicsWorld) {
            world->reset(ResetNewAttempt);
            world->setState(PlayState::Playing);
            for (int32_t tick = 0; tick < 120; ++tick) {
                world->update(1.0f / 60.0f);
            }
            for (b2Body* body = world->m_physicsWorld->GetBodyList(); body; body = body->GetNext()) {
                const b2Vec2 p = body->GetPosition();
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(body->GetAngle()))
                    << name;
            }
        }
        world->clearObjects(false);
        return result;
    }

    // Keeps a damaged file as a seed of the level fuzz target in the folder named by
    // QUILLOW_WRITE_FUZZ_SEEDS (fuzz/make-corpus.sh sets it).
    static void keepAsSeed(const std::string& name, const std::string& file) {
        if (const char* folder = std::getenv("QUILLOW_WRITE_FUZZ_SEEDS")) {
            std::ofstream out(std::string(folder) + "/damaged-" + name + ".dat", std::ios::binary);
            out << file;
        }
    }

    NullWorldRenderer renderer;
    platform::FakeClock clock;
    std::unique_ptr<World> world;
};

// A field written with a value the level holds once (the sentinel) is replaced in the file's bytes.
TEST_F(DamagedRecordsTest, ANumberOutOfItsFieldsRangeMakesTheRecordDamaged) {
    using namespace q::SignalSystem;
    constexpr float s = 0.3671875f;       // the sentinel of the float fields
    constexpr int32_t ticks = 0x00A5A5A5; // within the longest interval
    struct Case {
        const char* name;
        std::function<void(DamagedRecordsTest&)> build;
        std::string sentinel;
        std::string value;
    } cases[] = {
        {"checkpoint-spawn-nan",
         [](DamagedRecordsTest& t) {
             static_cast<q::Checkpoint*>(t.world->checkpoints().list()[0])->spawnX = s;
         },
         bytesOf(s), bytesOf(nan)},
        {"checkpoint-far-away",
         [](DamagedRecordsTest& t) {
             tools::addCheckpoint(*t.world, 30.0f)
                 ->setPlacementAll(q::Position{30.0f, s, 0.0f}, 0.0f, 1.0f, 1.0f);
         },
         bytesOf(s), bytesOf(-1.7e38f)},
        {"object-scale-huge",
         [](DamagedRecordsTest& t) { tools::addCheckpoint(*t.world, 30.0f)->setScale(s + 0.5f); },
         bytesOf(s + 0.5f), bytesOf(1.0e30f)},
        {"portal-position-nan",
         [](DamagedRecordsTest& t) {
             t.place(new q::Portal(World::instance()), 20.0f, s);
             t.place(new q::Portal(World::instance()), 40.0f, 3.0f);
         },
         bytesOf(s), bytesOf(nan)},
        {"portal-damping-negative",
         [](DamagedRecordsTest& t) {
             t.place(new q::Portal(World::instance()), 20.0f, 3.0f)->setBodyParam(3, s);
             t.place(new q::Portal(World::instance()), 40.0f, 3.0f);
         },
         bytesOf(s), bytesOf(-1.0f)},
        {"portal-damping-nan",
         [](DamagedRecordsTest& t) {
             t.place(new q::Portal(World::instance()), 20.0f, 3.0f)->setBodyParam(4, s);
             t.place(new q::Portal(World::instance()), 40.0f, 3.0f);
         },
         bytesOf(s), bytesOf(nan)},
        {"item-linear-damping-negative",
         [](DamagedRecordsTest& t) {
             t.place(q::placeItemOfKind(t.world.get(), 2, q::Position{20.0f, 3.0f, 0.0f}), 20.0f, 3.0f)
                 ->setBodyParam(3, s);
         },
         bytesOf(s), bytesOf(-0.5f)},
        {"item-angular-damping-nan",
         [](DamagedRecordsTest& t) {
             t.place(q::placeItemOfKind(t.world.get(), 2, q::Position{20.0f, 3.0f, 0.0f}), 20.0f, 3.0f)
                 ->setBodyParam(4, s);
         },
         bytesOf(s), bytesOf(nan)},
        {"item-density-negative",
         [](DamagedRecordsTest& t) {
             t.place(q::placeItemOfKind(t.world.get(), 2, q::Position{20.0f, 3.0f, 0.0f}), 20.0f, 3.0f)
                 ->setBodyParam(0, s);
         },
         bytesOf(s), bytesOf(-2.0f)},
        {"obstacle-density-negative",
         [](DamagedRecordsTest& t) {
             t.place(new q::Obstacle(World::instance(), 1, q::Position{20.0f, 3.0f, 0.0f}), 20.0f, 3.0f)
                 ->setBodyParam(0, s);
         },
         bytesOf(s), bytesOf(-1.0f)},
        {"button-trigger-density-near-zero",
         [](DamagedRecordsTest& t) { t.place(new TriggerButton(), 20.0f, 3.0f)->setBodyParam(0, s); },
         bytesOf(s), bytesOf(1.43e-37f)},
        {"item-density-below-the-smallest",
         [](DamagedRecordsTest& t) {
             t.place(q::placeItemOfKind(t.world.get(), 2, q::Position{20.0f, 3.0f, 0.0f}), 20.0f, 3.0f)
                 ->setBodyParam(0, s);
         },
         bytesOf(s), bytesOf(0.5e-3f)},
        {"area-trigger-damping-negative",
         [](DamagedRecordsTest& t) { t.place(new TriggerArea(), 20.0f, 3.0f)->setBodyParam(3, s); },
         bytesOf(s), bytesOf(-1.0f)},
        {"button-trigger-damping-negative",
         [](DamagedRecordsTest& t) { t.place(new TriggerButton(), 20.0f, 3.0f)->setBodyParam(4, s); },
         bytesOf(s), bytesOf(-1.0f)},
        {"mover-offset-nan",
         [](DamagedRecordsTest& t) { t.place(new EventMover(), 20.0f, 3.0f)->offsetX = s; }, bytesOf(s),
         bytesOf(nan)},
        {"rotator-angle-infinite",
         [](DamagedRecordsTest& t) { t.place(new EventRotator(), 20.0f, 3.0f)->angle = s; }, bytesOf(s),
         bytesOf(inf)},
        {"camera-shake-nan",
         [](DamagedRecordsTest& t) { t.place(new EventCamera(), 20.0f, 3.0f)->shakeAmount = s; }, bytesOf(s),
         bytesOf(nan)},
        {"camera-follow-infinite",
         [](DamagedRecordsTest& t) { t.place(new EventCamera(), 20.0f, 3.0f)->followOffset = s; }, bytesOf(s),
         bytesOf(-inf)},
        {"emitter-interval-near-int-max",
         [](DamagedRecordsTest& t) {
             t.place(new q::ObjectEmitter(t.world.get()), 20.0f, 3.0f)->intervalBase = ticks;
         },
         bytesOf(ticks), bytesOf(std::numeric_limits<int32_t>::max() - 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newWorld();
        markers();
        c.build(*this);
        std::string file = saved();
        const size_t at = file.find(c.sentinel);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(file.find(c.sentinel, at + 1), std::string::npos) << "the sentinel is not unique";
        EXPECT_EQ(loadAndPlay(file, c.name), 0) << "the level as written reads";
        file.replace(at, 4, c.value);
        keepAsSeed(c.name, file);
        EXPECT_EQ(loadAndPlay(file, c.name), 1);
    }
}

// Older record versions keep positions in the record itself; the checked read sees them there too.
TEST_F(DamagedRecordsTest, OlderRecordVersionsAreCheckedToo) {
    auto portal = [](float x) {
        Record r;
        r.f(x).f(3.0f).f(0.0f);
        for (int flag = 0; flag < 8; ++flag) {
            r.u8(0);
        }
        r.f(1.0f).f(0.5f).f(0.0f).f(0.0f).f(0.0f).u8(0).u8(0).u8(1).u8(0);
        return r.bytes;
    };
    struct Case {
        const char* name;
        const char* tag;
        int16_t version;
        std::string payload;
    } cases[] = {
        // Role 0 (the start) at (5, 5) with its spawn point; role 2 (the end) at (60, 5).
        {"checkpoint-v3-spawn-nan", "CHEP", 3,
         Record().u8(0).f(5.0f).f(5.0f).f(nan).f(1.0f).f(0.0f).u8(2).f(60.0f).f(5.0f).bytes},
        {"checkpoint-v4-spawn-infinite", "CHEP", 4,
         Record().u8(0).f(5.0f).f(5.0f).f(5.0f).f(inf).f(0.0f).u8(0).u8(2).f(60.0f).f(5.0f).bytes},
        {"checkpoint-v4-position-nan", "CHEP", 4,
         Record().u8(0).f(nan).f(5.0f).f(5.0f).f(1.0f).f(0.0f).u8(0).u8(2).f(60.0f).f(5.0f).bytes},
        {"end-point-v1-x-nan", "ENDP", 1, Record().f(nan).f(5.0f).f(0.0f).bytes},
        {"end-point-v1-y-infinite", "ENDP", 1, Record().f(60.0f).f(inf).f(0.0f).bytes},
        {"end-point-v1-angle-nan", "ENDP", 1, Record().f(60.0f).f(5.0f).f(nan).bytes},
        {"border-marker-v1-x-nan", "BORD", 1, Record().f(nan).f(5.0f).f(70.0f).f(5.0f).bytes},
        {"portal-v4-position-nan", "PORT", 4, portal(nan) + portal(40.0f)},
        {"portal-v4-position-huge", "PORT", 4, portal(20.0f) + portal(3.0e38f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newWorld();
        markers();
        place(new q::Portal(World::instance()), 20.0f, 3.0f);
        place(new q::Portal(World::instance()), 40.0f, 3.0f);
        std::vector<Chunk> chunks = chunksOf(saved());
        bool replaced = false;
        for (Chunk& chunk : chunks) {
            if (chunk.tag == c.tag) {
                chunk.version = c.version;
                chunk.payload = c.payload;
                replaced = true;
            }
        }
        ASSERT_TRUE(replaced);
        const std::string file = fileOf(chunks);
        keepAsSeed(c.name, file);
        EXPECT_EQ(loadAndPlay(file, c.name), 1);
    }
}

// Whether every object the world's groups, forces and markers name is one the world holds.
bool namesOnlyObjectsOf(const World& world) {
    const auto held = [&world](const q::GameObject* object) {
        return !object || std::find(world.m_allObjects.begin(), world.m_allObjects.end(), object) !=
                              world.m_allObjects.end();
    };
    for (q::ObjectGroup* group : world.m_groups->groups()) {
        for (const q::GameObject* member : group->hidden()) {
            if (!held(member)) {
                return false;
            }
        }
        for (const q::ObjectGroup::Binding& binding : group->bindings()) {
            if (!held(binding.member)) {
                return false;
            }
        }
    }
    for (const q::GameObject* object : world.m_forces.all) {
        if (!held(static_cast<const q::ForceObject*>(object)->targetObject())) {
            return false;
        }
    }
    return held(world.checkpoints().endPoint()) && held(world.checkpoints().borderLeft()) &&
           held(world.checkpoints().borderRight());
}

// Records that name objects the load then takes away, in the level with an object of each kind:
// nothing may keep such an object after it is gone, and a level that was read can be saved.
TEST_F(DamagedRecordsTest, ALoadKeepsNoObjectItTookAway) {
    // Chunks of the level put in (replacing one of the same tag) before its end.
    auto withChunk = [](std::vector<Chunk> chunks, const Chunk& added) {
        auto at =
            std::find_if(chunks.begin(), chunks.end(), [&](const Chunk& c) { return c.tag == added.tag; });
        if (at != chunks.end()) {
            *at = added;
        } else {
            auto end =
                std::find_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.tag == "ENDX"; });
            chunks.insert(end, added);
        }
        return fileOf(chunks);
    };
    auto i16 = [](int16_t value) { return std::string(reinterpret_cast<const char*>(&value), 2); };
    struct Case {
        const char* name;
        std::function<std::string(const std::vector<Chunk>&)> damage;
        bool asTemplate; // merged as a background template into a level, not read as a level
    } cases[] = {
        // One group of the obstacle and the item that hides the laser, which the load takes away
        // (its emitter is not in the level).
        {"group-hides-a-non-member",
         [&](const std::vector<Chunk>& chunks) {
             return withChunk(chunks,
                              Chunk{"GROU", 3, i16(1) + i16(2) + i16(5) + i16(6) + i16(0) + i16(1) + i16(9)});
         },
         false},
        // The fourth player's avatar follows the end point: without that player the link takes its
        // other side away, which must not be a marker.
        {"link-to-an-absent-player-takes-the-end-point",
         [&](const std::vector<Chunk>& chunks) {
             return withChunk(chunks, Chunk{"RELA", 0,
                                            i16(1) + i16(-5) + i16(3) + bytesOf(0.0f) + bytesOf(0.0f) +
                                                bytesOf(0.0f) + bytesOf(0.0f) + bytesOf(0.0f)});
         },
         false},
        // The force aims at the end point, which a background template leaves out (and frees), and
        // its chunk runs one byte past its record: the merge fails, and the force it made stays.
        {"template-force-aims-at-the-end-point",
         [&](std::vector<Chunk> chunks) {
             for (Chunk& chunk : chunks) {
                 if (chunk.tag == "FORS") {
                     chunk.payload.replace(chunk.payload.size() - 2, 2, i16(3));
                     chunk.payload += '\0';
                 }
             }
             return fileOf(chunks);
         },
         true},
    };
    markers();
    everyKind();
    const std::vector<Chunk> chunks = chunksOf(saved());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.damage(chunks);
        keepAsSeed(c.name, file);
        newWorld();
        if (c.asTemplate) {
            markers();
            ByteBuffer bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
            EXPECT_EQ(LevelFile::loadBackgroundTemplate(*world, bytes), 1);
        } else {
            ByteBuffer bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
            ASSERT_EQ(world->m_level->load(bytes, false), 0);
        }
        EXPECT_TRUE(namesOnlyObjectsOf(*world));
        ByteBuffer again;
        EXPECT_EQ(LevelFile::save(*world, world->m_levelObjects, again, false), 0)
            << "the level can be saved";
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
        for (int32_t tick = 0; tick < 10; ++tick) {
            world->update(1.0f / 60.0f);
        }
        world->clearObjects(false);
    }
}

// A random value source drawing on each signal whose output comes back to it through an event, fed
// by an interval trigger every half second: each signal's work doubles on every round of the loop,
// and the tick that received it ends at the bound on a tick's signal work, with one log line for
// what it dropped; two seconds of play end.
TEST_F(DamagedRecordsTest, ARandomSourceFedBackThroughAnEventEndsEachSignal) {
    using namespace q::SignalSystem;
    markers();
    auto* trigger = place(new TriggerInterval(), 8.0f, 3.0f);
    trigger->interval = 30;
    trigger->alwaysActive = true;
    auto* random = place(new ValueSourceRandom(), 9.0f, 3.0f);
    random->onSignal = true;
    random->minimum = 0.0f;
    random->maximum = 10.0f;
    auto* event = place(new EventGameLogic(), 10.0f, 3.0f);
    event->mode = 1;
    trigger->connect(0, random);
    random->connect(0, event);
    event->connect(0, random);
    const std::string file = saved();
    keepAsSeed("random-source-fed-back-through-an-event", file);

    newWorld();
    ByteBuffer bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    ASSERT_EQ(world->m_level->load(bytes, false), 0);
    world->reset(ResetNewAttempt);
    world->setState(PlayState::Playing);
    std::vector<std::string> lines;
    engine::setEngineLogSink([&lines](const char* line) {
        if (std::strstr(line, "were dropped")) {
            lines.emplace_back(line);
        }
    });
    for (int32_t tick = 0; tick < 120; ++tick) {
        world->update(1.0f / 60.0f);
    }
    engine::setEngineLogSink(nullptr);
    const auto found =
        std::find_if(world->m_allObjects.begin(), world->m_allObjects.end(), [](const q::GameObject* o) {
            return dynamic_cast<const ValueSourceRandom*>(o) != nullptr;
        });
    ASSERT_NE(found, world->m_allObjects.end());
    const int32_t draws = static_cast<const ValueSourceRandom*>(*found)->drawCount;
    // The trigger fires at ticks 0, 30, 60 and 90.
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_GT(draws, MaxSignalDepth);
    EXPECT_LE(draws, 4 * MaxTickDeliveries);
    world->clearObjects(false);
}

// A co-op level whose third player's start (absent with two players or fewer) is linked to its own
// checkpoint: hiding the start hides the checkpoint, which hides its starts again. A level file that
// holds the link loads without it; a link made in memory (as the editor makes one) is followed once
// per hiding pass. Either way the reset and play end.
TEST_F(DamagedRecordsTest, AStartLinkedBackToItsCheckpointEndsTheHiding) {
    auto coopLevel = [this] {
        newWorld();
        world->levelInfo()->setMode(GameMode::Multiplayer);
        markers();
        auto* checkpoint = dynamic_cast<q::Checkpoint*>(world->checkpoints().list().front());
        EXPECT_TRUE(checkpoint && (checkpoint->multiplayerStarts[0] != nullptr));
        checkpoint->multiplayerStarts[1]->linkedObjects.push_back(checkpoint);
        return checkpoint;
    };
    auto play = [this] {
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
        for (int32_t tick = 0; tick < 10; ++tick) {
            world->update(1.0f / 60.0f);
        }
    };
    {
        SCOPED_TRACE("read from a file");
        coopLevel();
        const std::string file = saved();
        keepAsSeed("start-linked-back-to-its-checkpoint", file);
        newWorld();
        ByteBuffer bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
        ASSERT_EQ(world->m_level->load(bytes, false), 0);
        auto* checkpoint = dynamic_cast<q::Checkpoint*>(world->checkpoints().list().front());
        ASSERT_TRUE(checkpoint && (checkpoint->multiplayerStarts[0] != nullptr));
        EXPECT_TRUE(checkpoint->multiplayerStarts[1]->linkedObjects.empty()) << "the link is refused";
        play();
        world->clearObjects(false);
    }
    {
        SCOPED_TRACE("linked in memory");
        q::Checkpoint* checkpoint = coopLevel();
        checkpoint->setVisible(false);
        play();
        world->clearObjects(false);
    }
}

// A group merged into a level: a link to a player who is absent takes its other object away at the
// end of the merge (not at some later load), and nothing keeps naming it. A group whose backgrounds
// have no records (no BACK chunk) could be placed but never saved as a group again: it is damaged.
TEST_F(DamagedRecordsTest, AGroupMergeEndsWhole) {
    auto i16 = [](int16_t value) { return std::string(reinterpret_cast<const char*>(&value), 2); };
    auto groupOf = [this](const std::vector<q::GameObject*>& objects) {
        ByteBuffer bytes;
        EXPECT_EQ(LevelFile::saveGroup(*world, bytes, "group", objects), 0);
        return chunksOf(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    };
    auto merge = [this](const std::string& file) {
        newWorld();
        markers();
        ByteBuffer bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
        return LevelFile::loadGroup(*world, q::Position{}, bytes, world->m_groups->createGroup());
    };
    auto obstacles = [this] {
        size_t count = 0;
        for (const q::GameObject* object : world->m_allObjects) {
            count += object->typeId() == q::ObjectType::Obstacle ? 1 : 0;
        }
        return count;
    };
    {
        SCOPED_TRACE("a link to the fourth player");
        newWorld();
        std::vector<Chunk> chunks = groupOf(
            {place(new q::Obstacle(World::instance(), 1, q::Position{10.0f, 2.0f, 0.0f}), 10.0f, 2.0f),
             place(new q::Obstacle(World::instance(), 1, q::Position{12.0f, 2.0f, 0.0f}), 12.0f, 2.0f)});
        const Chunk link{"RELA", 0,
                         i16(1) + i16(-5) + i16(0) + bytesOf(0.0f) + bytesOf(0.0f) + bytesOf(0.0f) +
                             bytesOf(0.0f) + bytesOf(0.0f)};
        chunks.insert(chunks.end() - 1, link);
        const std::string file = fileOf(chunks);
        keepAsSeed("group-link-to-an-absent-player", file);
        ASSERT_EQ(merge(file), 0);
        EXPECT_TRUE(world->m_markers.empty()) << "no removal left queued";
        EXPECT_EQ(obstacles(), 1u);
        for (const LinkRegistry::Link& kept : world->m_links->links()) {
            EXPECT_NE(std::find(world->m_allObjects.begin(), world->m_allObjects.end(), kept.follower),
                      world->m_allObjects.end());
            EXPECT_NE(std::find(world->m_allObjects.begin(), world->m_allObjects.end(), kept.leader),
                      world->m_allObjects.end());
        }
        EXPECT_TRUE(namesOnlyObjectsOf(*world));
        world->clearObjects(false);
    }
    {
        SCOPED_TRACE("backgrounds without their records");
        newWorld();
        std::vector<Chunk> chunks = groupOf(
            {place(new q::Obstacle(World::instance(), 1, q::Position{10.0f, 2.0f, 0.0f}), 10.0f, 2.0f),
             place(new q::Background(World::instance()), 12.0f, 3.0f)});
        std::erase_if(chunks, [](const Chunk& c) { return c.tag == "BACK"; });
        const std::string file = fileOf(chunks);
        keepAsSeed("group-backgrounds-without-records", file);
        EXPECT_EQ(merge(file), 1);
        world->clearObjects(false);
    }
}

// No level file holds an edge record of version 2 (its chunk is never read), but the record
// refuses one anyway.
TEST_F(DamagedRecordsTest, AnEdgeOfVersion2RefusesAPositionThatIsNone) {
    for (float x : {nan, inf, 2.0e6f}) {
        const std::string payload = Record().f(0.0f).u8(0).f(x).f(0.0f).f(0.0f).bytes;
        ByteBuffer bytes(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
        q::Edge edge(World::instance());
        EXPECT_EQ(edge.readRecord(2, bytes, {}, {}), 1) << x;
    }
}

// The current changer's index of a template names each of its objects in turn: only a changer is
// taken, so that no kind the merge leaves out (and frees) stays the world's current changer.
TEST_F(DamagedRecordsTest, ATemplatesCurrentChangerIsAChangerTheWorldHolds) {
    markers();
    world->m_currentGravityChanger = place(new q::GravityChanger(world.get()), 20.0f, 5.0f);
    std::vector<Chunk> chunks = chunksOf(saved());
    int16_t count = 0;
    for (const Chunk& chunk : chunks) {
        if (chunk.tag == "OBJT") {
            std::memcpy(&count, chunk.payload.data(), 2);
        }
    }
    ASSERT_GT(count, 5);
    for (int16_t index = 0; index < count; ++index) {
        SCOPED_TRACE(index);
        for (Chunk& chunk : chunks) {
            if (chunk.tag == "GRAV") {
                chunk.payload = std::string(reinterpret_cast<const char*>(&index), 2);
            }
        }
        const std::string file = fileOf(chunks);
        newWorld();
        markers();
        ByteBuffer bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
        LevelFile::loadBackgroundTemplate(*world, bytes);
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
        for (int32_t tick = 0; tick < 10; ++tick) {
            world->update(1.0f / 60.0f);
        }
        if (const q::GameObject* current = world->m_currentGravityChanger) {
            EXPECT_NE(std::find(world->m_allObjects.begin(), world->m_allObjects.end(), current),
                      world->m_allObjects.end());
            EXPECT_EQ(current->typeId(), q::ObjectType::GravityChanger);
        }
        world->clearObjects(false);
    }
}

// Writes seeds of the level fuzz targets into the folders named by QUILLOW_WRITE_FUZZ_SEEDS (a level
// with an object of each kind, so that a mutation lands in each record kind) and
// QUILLOW_WRITE_GROUP_SEEDS (the same objects as a group file); fuzz/make-corpus.sh sets them.
TEST_F(DamagedRecordsTest, WriteFuzzSeeds) {
    const char* levels = std::getenv("QUILLOW_WRITE_FUZZ_SEEDS");
    const char* groups = std::getenv("QUILLOW_WRITE_GROUP_SEEDS");
    if (!levels && !groups) {
        GTEST_SKIP() << "QUILLOW_WRITE_FUZZ_SEEDS and QUILLOW_WRITE_GROUP_SEEDS not set";
    }
    markers();
    const std::vector<q::GameObject*> kinds = everyKind();
    world->m_currentGravityChanger = kinds[8];
    if (levels) {
        std::ofstream(std::string(levels) + "/every-kind.dat", std::ios::binary) << saved();
    }
    if (groups) {
        ByteBuffer group;
        ASSERT_EQ(LevelFile::saveGroup(*world, group, "every kind", kinds), 0);
        std::ofstream(std::string(groups) + "/every-kind-group.dat", std::ios::binary)
            << std::string(reinterpret_cast<const char*>(group.data()), group.size());
    }
}

} // namespace
