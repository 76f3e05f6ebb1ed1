#include "tools/level-make/EditorFixtures.h"

#include "tools/common/CrateLevel.h"

#include "game/elements/effects/ParticleEffect.h"
#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/forces/ForceObject.h"
#include "game/elements/forces/GravityChanger.h"
#include "game/elements/forces/Magnet.h"
#include "game/elements/forces/TimeScape.h"
#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/Portal.h"
#include "game/elements/machinery/LinkerObject.h"
#include "game/elements/machinery/ObjectEmitter.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/elements/scenery/Background.h"
#include "game/elements/scenery/BlackFiller.h"
#include "game/elements/scenery/Eyes.h"
#include "game/elements/scenery/LabelObject.h"
#include "game/elements/scenery/Toner.h"
#include "game/logic/EventEnabler.h"
#include "game/logic/EventSound.h"
#include "game/logic/EventTargets.h"
#include "game/logic/EventTransforms.h"
#include "game/logic/EventWorld.h"
#include "game/logic/Filter.h"
#include "game/logic/Trigger.h"
#include "game/logic/TriggerArea.h"
#include "game/logic/ValueSourceCurve.h"
#include "game/logic/ValueSourceMeasure.h"
#include "game/logic/ValueSourceState.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/objects/joints/JointKinds.h"
#include "game/player/Avatar.h"
#include "game/player/ItemKinds.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "tools/level-make/Sky.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace editor_fixtures {
namespace {

constexpr int32_t kDawn = 0;
constexpr int32_t kStoneSlab = 1;
constexpr int32_t kPineCrate = 2;
// The scenery graphics of background.xml and their layers: trees (layer 2), clouds (8), far hills (9).
constexpr int32_t kTreeGraphic = 4;
constexpr int32_t kCloudGraphic = 5;
constexpr int32_t kHillsGraphic = 6;

template <typename T> T* placed(World& world, T* object, float x, float y) {
    object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
    world.addObject(object, true, true);
    return object;
}

q::Obstacle* obstacle(World& world, int32_t id, float x, float y) {
    return placed(world, new q::Obstacle(&world, id, q::Position{x, y, 0.0f}), x, y);
}

// The borders at 0 and 50, the start checkpoint at 5, the given middle ones and the end checkpoint
// at 40 with the end point above it.
void addFrame(World& world, std::initializer_list<float> middles) {
    placed(world, new q::LevelBorderMarker(&world), 0.0f, 5.0f);
    auto checkpoint = [&world](float x, q::Checkpoint::Role role) {
        auto* made = placed(world, new q::Checkpoint(&world), x, 2.0f);
        made->role = role;
        made->spawnX = x;
        made->spawnY = 1.25f;
    };
    checkpoint(5.0f, q::Checkpoint::Start);
    for (float x : middles) {
        checkpoint(x, q::Checkpoint::Middle);
    }
    checkpoint(40.0f, q::Checkpoint::End);
    placed(world, new q::EndPoint(&world), 40.0f, 5.0f);
    placed(world, new q::LevelBorderMarker(&world), 50.0f, 5.0f);
}

bool save(const World& world, const std::filesystem::path& file, bool compress) {
    ByteBuffer bytes;
    if (LevelFile::save(world, world.m_levelObjects, bytes, compress) != 0) {
        std::fprintf(stderr, "level-make: %s could not be written\n", file.c_str());
        return false;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "level-make: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

bool writeBasic(const std::filesystem::path& folder, bool compress) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDawn)));
    world.m_random.seed(1);
    world.m_level->setName("BASIC");
    addFrame(world, {20.0f});
    // Two obstacles over each other: the crate stands on the slab's right half.
    obstacle(world, kStoneSlab, 12.0f, 0.25f);
    obstacle(world, kPineCrate, 12.5f, 0.75f);
    // Two crates side by side, grouped.
    q::ObjectGroup* group = world.m_groups->createGroup();
    group->addObject(obstacle(world, kPineCrate, 30.0f, 0.5f));
    group->addObject(obstacle(world, kPineCrate, 31.0f, 0.5f));
    placed(world, new q::Avatar(&world, q::Position{25.0f, 3.0f, 0.0f}, 0.0f), 25.0f, 3.0f);
    const struct {
        int32_t graphic;
        float x;
        float y;
    } scenery[] = {{kTreeGraphic, 18.0f, 0.0f}, {kCloudGraphic, 10.0f, 8.0f}, {kHillsGraphic, 8.0f, 0.25f}};
    for (const auto& piece : scenery) {
        XmlNode* definition = GameData::instance()->findBackground(kDawn, piece.graphic);
        if (!definition) {
            std::fprintf(stderr, "level-make: the dawn theme has no graphic %d\n", piece.graphic);
            return false;
        }
        placed(world, new q::Background(&world, definition, q::Position{piece.x, piece.y, 0.0f}, 0.0f),
               piece.x, piece.y);
    }
    addSky(world, kDawn, 0.0f, 50.0f);
    return save(world, folder / "basic.dat", compress);
}

// A level of 5,000 objects, the size the editor must keep up with, in columns of six.
bool writeBig(const std::filesystem::path& folder, bool compress) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDawn)));
    world.m_random.seed(1);
    world.m_level->setName("BIG");
    tools::placeCrateLevel(world, 5000, 6);
    return save(world, folder / "big.dat", compress);
}

bool writeGameLogic(const std::filesystem::path& folder, bool compress) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDawn)));
    world.m_random.seed(1);
    world.m_level->setName("GAME LOGIC");
    addFrame(world, {});
    auto* event = placed(world, new q::SignalSystem::EventGameLogic(), 10.0f, 4.0f);
    event->mode = 8;
    return save(world, folder / "game-logic.dat", compress);
}

// The top of the obstacle's body: the upper bound of its fixtures' boxes (the polygons' skin
// included), which a round item above it keeps its distance to.
float topOf(const q::GameObject* object) {
    float top = object->position().y;
    bool first = true;
    for (const b2Fixture* fixture = object->body() ? object->body()->GetFixtureList() : nullptr; fixture;
         fixture = fixture->GetNext()) {
        for (int32_t child = 0; child < fixture->GetShape()->GetChildCount(); ++child) {
            b2AABB box;
            fixture->GetShape()->ComputeAABB(&box, object->body()->GetTransform(), child);
            top = first ? box.upperBound.y : std::max(top, box.upperBound.y);
            first = false;
        }
    }
    return top;
}

// A still power-up of the kind whose round body keeps the gap to the top of the obstacle.
q::Item* itemAbove(World& world, const q::GameObject* below, float x, float gap) {
    constexpr int32_t kSpeed = 2;
    q::Item* made = q::placeItemOfKind(&world, kSpeed, q::Position{x, 3.0f, 0.0f});
    made->setDynamic(false);
    const float y = topOf(below) + made->boundingRadius() + gap;
    return placed(world, made, x, y);
}

bool writeTransform(const std::filesystem::path& folder, bool compress) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDawn)));
    world.m_random.seed(1);
    world.m_level->setName("TRANSFORM");
    addFrame(world, {20.0f});
    q::Obstacle* slab = obstacle(world, kStoneSlab, 12.0f, 0.25f);
    itemAbove(world, slab, 11.0f, 0.25f);
    itemAbove(world, slab, 13.0f, 0.35f);
    auto* avatar = placed(world, new q::Avatar(&world, q::Position{25.0f, 3.0f, 0.0f}, 0.0f), 25.0f, 3.0f);
    auto* pin = placed(world, new q::JointRevolute(&world), 26.0f, 3.0f);
    pin->setConnectedObject(0, avatar);
    return save(world, folder / "transform.dat", compress);
}

// A scenery graphic of the theme at the point (on the graphic's own layer).
bool scenery(World& world, int32_t timeOfDay, int32_t graphic, float x, float y) {
    XmlNode* definition = GameData::instance()->findBackground(timeOfDay, graphic);
    if (!definition) {
        std::fprintf(stderr, "level-make: theme %d has no graphic %d\n", timeOfDay, graphic);
        return false;
    }
    placed(world, new q::Background(&world, definition, q::Position{x, y, 0.0f}, 0.0f), x, y);
    return true;
}

// The background template of a time of day: its sky, one tree more than the time of day's number
// and a cloud, over a frame and a crate on the gameplay layer that a merge leaves out.
bool writeBackgroundTemplate(const std::filesystem::path& folder, int32_t timeOfDay, const char* name,
                             bool compress) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(timeOfDay)));
    world.m_random.seed(1);
    world.m_level->setName(name);
    addFrame(world, {});
    obstacle(world, kPineCrate, 20.0f, 0.5f);
    for (int32_t tree = 0; tree <= timeOfDay; ++tree) {
        if (!scenery(world, timeOfDay, kTreeGraphic, 6.0f + 8.0f * static_cast<float>(tree), 0.0f)) {
            return false;
        }
    }
    if (!scenery(world, timeOfDay, kCloudGraphic, 15.0f, 8.0f)) {
        return false;
    }
    addSky(world, timeOfDay, 0.0f, 50.0f);
    return save(world, folder / name, compress);
}

// The second background of a time of day: two hills and a cloud behind a crate, under the sky.
bool writeHillsTemplate(const std::filesystem::path& folder, int32_t timeOfDay, const char* name,
                        bool compress) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(timeOfDay)));
    world.m_random.seed(2);
    world.m_level->setName(name);
    addFrame(world, {});
    obstacle(world, kPineCrate, 24.0f, 0.5f);
    for (float x : {8.0f, 22.0f}) {
        if (!scenery(world, timeOfDay, kHillsGraphic, x, 0.25f)) {
            return false;
        }
    }
    if (!scenery(world, timeOfDay, kCloudGraphic, 12.0f, 9.0f)) {
        return false;
    }
    addSky(world, timeOfDay, 0.0f, 50.0f);
    return save(world, folder / name, compress);
}

// The second foreground template: a stair of slabs between the frame.
bool writeStepsTemplate(const std::filesystem::path& folder, bool compress) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDawn)));
    world.m_random.seed(1);
    world.m_level->setName("STEPS");
    addFrame(world, {});
    for (int32_t step = 0; step < 4; ++step) {
        obstacle(world, kStoneSlab, 8.0f + 4.0f * static_cast<float>(step),
                 0.25f + 0.5f * static_cast<float>(step));
    }
    return save(world, folder / "foreground_steps.dat", compress);
}

// The foreground template: a course of slabs and crates on the gameplay layer between its frame,
// and a hill behind it that the merge leaves out.
bool writeForegroundTemplate(const std::filesystem::path& folder, bool compress) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDawn)));
    world.m_random.seed(1);
    world.m_level->setName("COURSE");
    addFrame(world, {20.0f});
    obstacle(world, kStoneSlab, 10.0f, 0.25f);
    obstacle(world, kStoneSlab, 14.0f, 0.25f);
    obstacle(world, kPineCrate, 14.0f, 0.75f);
    obstacle(world, kPineCrate, 30.0f, 0.5f);
    if (!scenery(world, kDawn, kHillsGraphic, 8.0f, 0.25f)) {
        return false;
    }
    return save(world, folder / "foreground_course.dat", compress);
}

// A level whose first chunk is whole and whose objects run past the end of the file: the quick
// check of the first chunk passes it, a whole read does not.
bool writeCutTemplate(const std::filesystem::path& folder) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDawn)));
    world.m_random.seed(1);
    addFrame(world, {});
    obstacle(world, kPineCrate, 20.0f, 0.5f);
    if (!scenery(world, kDawn, kTreeGraphic, 6.0f, 0.0f)) {
        return false;
    }
    ByteBuffer bytes;
    if (LevelFile::save(world, world.m_levelObjects, bytes, false) != 0) {
        return false;
    }
    std::ofstream out(folder / "cut_short.dat", std::ios::binary | std::ios::trunc);
    const auto kept = static_cast<std::streamsize>(bytes.size() * 2 / 3);
    out.write(reinterpret_cast<const char*>(bytes.data()), kept);
    return static_cast<bool>(out);
}

// The checkpoints strip's levels: five checkpoints, the start left of the first border; and a level
// whose two borders stand at one x.
bool writeCheckpointLevels(const std::filesystem::path& folder, bool compress) {
    auto write = [&](const char* name, float firstBorder, float secondBorder,
                     std::initializer_list<float> xs) {
        NullWorldRenderer renderer;
        World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDawn)));
        world.m_random.seed(1);
        placed(world, new q::LevelBorderMarker(&world), firstBorder, 5.0f);
        const float* x = xs.begin();
        for (size_t i = 0; i < xs.size(); ++i) {
            auto* made = placed(world, new q::Checkpoint(&world), x[i], 2.0f);
            made->role = i == 0 ? q::Checkpoint::Start
                                : (i + 1 == xs.size() ? q::Checkpoint::End : q::Checkpoint::Middle);
            made->spawnX = x[i];
            made->spawnY = 1.25f;
        }
        placed(world, new q::EndPoint(&world), x[xs.size() - 1], 5.0f);
        placed(world, new q::LevelBorderMarker(&world), secondBorder, 5.0f);
        addSky(world, kDawn, std::min(firstBorder, secondBorder),
               std::max(firstBorder, secondBorder) + 10.0f);
        return save(world, folder / name, compress);
    };
    return write("checkpoints.dat", 0.0f, 100.0f, {-8.0f, 10.0f, 30.0f, 60.0f, 90.0f}) &&
           write("one-x-borders.dat", 20.0f, 20.0f, {5.0f, 40.0f});
}

// An object group file of the world's objects, placed about their middle at the origin.
bool saveGroup(const World& world, const std::filesystem::path& file) {
    ByteBuffer bytes;
    if (LevelFile::saveGroup(world, bytes, file.stem().string(), world.m_levelObjects) != 0) {
        std::fprintf(stderr, "level-make: %s could not be written\n", file.c_str());
        return false;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "level-make: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

// Two stone slabs with a crate between them and a game-logic event above.
bool writeLogicGroup(const std::filesystem::path& folder) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDawn)));
    world.m_random.seed(1);
    obstacle(world, kStoneSlab, -2.0f, 0.0f);
    obstacle(world, kPineCrate, 0.0f, 0.5f);
    obstacle(world, kStoneSlab, 2.0f, 0.0f);
    auto* event = placed(world, new q::SignalSystem::EventGameLogic(), 0.0f, 2.0f);
    event->mode = 8;
    return saveGroup(world, folder / "slabs_and_logic.dat");
}

// Two dusk trees side by side on their own background layer.
bool writeDuskTreesGroup(const std::filesystem::path& folder) {
    constexpr int32_t kDusk = 2;
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDusk)));
    world.m_random.seed(1);
    return scenery(world, kDusk, kTreeGraphic, -3.0f, 0.0f) &&
           scenery(world, kDusk, kTreeGraphic, 3.0f, 0.0f) && saveGroup(world, folder / "dusk_trees.dat");
}

// One object of each way of linking: an area trigger driving an event, a value source feeding a
// crate's property, a pin joint holding two crates, a linker tying two crates and a portal pair.
bool writeLinked(const std::filesystem::path& folder, bool compress) {
    constexpr int32_t kDrivenProperty = 100;
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDawn)));
    world.m_random.seed(1);
    world.m_level->setName("LINKED");
    addFrame(world, {});
    auto* trigger = placed(world, new q::SignalSystem::TriggerArea(), 10.0f, 3.0f);
    auto* event = placed(world, new q::SignalSystem::EventVisibility(), 14.0f, 3.0f);
    trigger->connect(0, event);
    auto* source = placed(world, new q::SignalSystem::ValueSourceCurve(), 18.0f, 6.0f);
    source->addTarget(obstacle(world, kPineCrate, 18.0f, 0.5f), kDrivenProperty, false, false);
    auto* pin = placed(world, new q::JointRevolute(&world), 23.0f, 1.0f);
    pin->setConnectedObject(0, obstacle(world, kPineCrate, 22.5f, 0.5f));
    pin->setConnectedObject(1, obstacle(world, kPineCrate, 23.5f, 0.5f));
    auto* linker = placed(world, new q::LinkerObject(&world), 28.0f, 4.0f);
    linker->setLinkedObject(0, obstacle(world, kPineCrate, 27.0f, 0.5f));
    linker->setLinkedObject(1, obstacle(world, kPineCrate, 29.0f, 0.5f));
    placed(world, new q::Portal(&world), 34.0f, 3.0f);
    placed(world, new q::Portal(&world), 34.0f, 6.0f);
    return save(world, folder / "linked.dat", compress);
}

// The property panel's level: an area trigger listing a stone slab and switching an enabler, a
// random value source feeding the enabler's mode, and the enabler and the value source grouped, the
// group exposing the enabler's switch.
bool writeProperties(const std::filesystem::path& folder, bool compress) {
    constexpr int32_t kSwitchProperty = 7;
    constexpr int32_t kEnablerMode = 50;
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDawn)));
    world.m_random.seed(1);
    world.m_level->setName("PROPERTIES");
    addFrame(world, {});
    auto* trigger = placed(world, new q::SignalSystem::TriggerArea(), 12.0f, 3.0f);
    auto* enabler = placed(world, new q::SignalSystem::EventEnabler(), 16.0f, 3.0f);
    trigger->connect(0, enabler);
    trigger->addTarget(obstacle(world, kStoneSlab, 22.0f, 0.5f));
    auto* random = placed(world, new q::SignalSystem::ValueSourceRandom(), 16.0f, 6.0f);
    random->addTarget(enabler, kEnablerMode, false, false);
    q::ObjectGroup members;
    members.addObject(enabler);
    members.addObject(random);
    q::ObjectGroup* group = world.m_groups ? world.m_groups->createGroupFrom(members) : nullptr;
    if (!group) {
        return false;
    }
    group->bindings().push_back(q::ObjectGroup::Binding{enabler, {kSwitchProperty}});
    return save(world, folder / "properties.dat", compress);
}

// One object of every class that offers properties, within the frame of "game-logic.dat": an
// obstacle turned by its own motor (with its turret anchor), the neutral player's avatar, an item of
// every kind, a tree, a pair of portals, and one object of every other type and kind the loader
// makes, in a row above the ground.
bool writeEveryClass(const std::filesystem::path& folder, bool compress) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDawn)));
    world.m_random.seed(1);
    world.m_level->setName("EVERY CLASS");
    addFrame(world, {});
    // The windmill arm: an obstacle turned by its own motor, on its turret anchor.
    constexpr int32_t kWindmillArm = 5;
    obstacle(world, kWindmillArm, 12.0f, 4.0f);
    placed(world, new q::Avatar(&world, q::Position{8.0f, 3.0f, 0.0f}, 0.0f), 8.0f, 3.0f);
    for (int32_t kind = 0; kind <= 11; ++kind) {
        const float x = 2.0f + 1.5f * static_cast<float>(kind);
        q::Item* item = q::placeItemOfKind(&world, kind, q::Position{x, 12.0f, 0.0f});
        if (!item) {
            std::fprintf(stderr, "level-make: no item of kind %d\n", kind);
            return false;
        }
        item->setDynamic(false);
        placed(world, item, x, 12.0f);
    }
    XmlNode* tree = GameData::instance()->findBackground(kDawn, kTreeGraphic);
    if (!tree) {
        std::fprintf(stderr, "level-make: the dawn theme has no graphic %d\n", kTreeGraphic);
        return false;
    }
    placed(world, new q::Background(&world, tree, q::Position{30.0f, 0.0f, 0.0f}, 0.0f), 30.0f, 0.0f);
    using namespace q::ObjectType;
    float x = 2.0f;
    for (int32_t type = 0; type <= Last; ++type) {
        if (type == Avatar || type == Item || type == Obstacle || type == Background || type == Edge ||
            type == Checkpoint || type == EndPoint || type == LevelBorderMarker || type == KeyframeCamera ||
            type == Laser) {
            continue;
        }
        for (int32_t kind = 0; kind <= 11; ++kind) {
            const bool oneClass =
                type != Trigger && type != Event && type != ValueSource && type != Joint && type != Filter;
            if (oneClass && kind > 0) {
                break;
            }
            const int32_t copies = type == Portal ? 2 : 1;
            for (int32_t copy = 0; copy < copies; ++copy) {
                q::GameObject* made = q::objectFactoryCreate(&world, type, kind);
                if (!made) {
                    continue;
                }
                placed(world, made, x, 6.0f + 3.0f * static_cast<float>(type % 4));
                x += 1.0f;
            }
        }
    }
    // A laser rides on the laser obstacle that owns it (a laser of its own would not outlast a load):
    // the turret's is off, the laser post's on. Both stand low, below the row of objects, where the
    // editor's view reaches them and a body let fall has room.
    for (const auto& [id, on] :
         {std::pair{q::ObstacleId::LaserTurret, false}, std::pair{q::ObstacleId::LaserHolder, true}}) {
        const float at = id == q::ObstacleId::LaserTurret ? 20.0f : 16.0f;
        if (!q::placeEmitterLaser(world, obstacle(world, id, at, 3.0f), on)) {
            std::fprintf(stderr, "level-make: obstacle %d has no laser\n", id);
            return false;
        }
    }
    return save(world, folder / "every-class.dat", compress);
}

// The events of the property handlers' tests, within the frame of "game-logic.dat": a sound event
// playing the third sound with its parameters, a mover, a rotator turned by 90 degrees, a camera
// event of each mode, a game-logic event awarding the first achievement, an item filter and an
// angle source measuring between two crates.
bool writeEvents(const std::filesystem::path& folder, bool compress) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDawn)));
    world.m_random.seed(1);
    world.m_level->setName("EVENTS");
    addFrame(world, {});
    auto* sound = placed(world, new q::SignalSystem::EventSound(), 8.0f, 6.0f);
    sound->selectSound(7);
    sound->setVolume(0.8f);
    auto* mover = placed(world, new q::SignalSystem::EventMover(), 10.0f, 6.0f);
    mover->offsetX = 2.0f;
    mover->offsetY = -1.0f;
    mover->axes = 1;
    auto* rotator = placed(world, new q::SignalSystem::EventRotator(), 12.0f, 6.0f);
    rotator->angle = 1.5707964f;
    rotator->rotateMode = 2;
    for (int32_t mode = 0; mode <= 4; ++mode) {
        auto* camera =
            placed(world, new q::SignalSystem::EventCamera(), 14.0f + 1.5f * static_cast<float>(mode), 6.0f);
        camera->mode = mode;
    }
    auto* logic = placed(world, new q::SignalSystem::EventGameLogic(), 22.0f, 6.0f);
    logic->mode = 8;
    logic->achievementId = "ACH_FIRST_FLIGHT";
    auto* filter = placed(world, new q::SignalSystem::FilterItem(), 24.0f, 6.0f);
    filter->amount = 3;
    auto* angle = placed(world, new q::SignalSystem::ValueSourceAngle(), 26.0f, 6.0f);
    angle->setLink(0, obstacle(world, kPineCrate, 28.0f, 1.0f));
    angle->setLink(1, obstacle(world, kPineCrate, 31.0f, 1.0f));
    return save(world, folder / "events.dat", compress);
}

// The emitters, area forces, portals and linkers of the property handlers' tests, within the frame
// of "game-logic.dat": an object emitter whose template is a crate of a group of three (a crate, a
// slab and a second emitter); a magnet with its effect and one without; a blow vacuum; two gravity
// changers turned half a turn (upright gravity), the first active at the start; a particle effect; a
// linear and an angular force object; a linker between two crates; a portal pair with a crate above
// the first; a time scape that starts with time stopped; and two avatars of the level (a level file
// names no player: the tests hand the first to player 0).
bool writeForces(const std::filesystem::path& folder, bool compress) {
    constexpr float kHalfTurn = 3.14159265f;
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDawn)));
    world.m_random.seed(1);
    world.m_level->setName("FORCES");
    addFrame(world, {});
    q::Obstacle* templateCrate = obstacle(world, kPineCrate, 8.0f, 8.0f);
    q::Obstacle* templateSlab = obstacle(world, kStoneSlab, 10.0f, 8.0f);
    auto* secondEmitter =
        placed(world, new q::ObjectEmitter(&world, q::Position{12.0f, 8.0f, 0.0f}), 12.0f, 8.0f);
    q::ObjectGroup members;
    for (q::GameObject* member : std::vector<q::GameObject*>{templateCrate, templateSlab, secondEmitter}) {
        members.addObject(member);
    }
    if (!world.m_groups || !world.m_groups->createGroupFrom(members)) {
        return false;
    }
    auto* emitter = placed(world, new q::ObjectEmitter(&world, q::Position{8.0f, 12.0f, 0.0f}), 8.0f, 12.0f);
    emitter->setTemplate(templateCrate, true);
    placed(world, new q::Magnet(&world, q::Position{32.0f, 4.0f, 0.0f}), 32.0f, 4.0f)->setShowEffect(true);
    placed(world, new q::Magnet(&world, q::Position{34.0f, 4.0f, 0.0f}), 34.0f, 4.0f)->setShowEffect(false);
    placed(world, new q::BlowVacuum(&world, q::Position{36.0f, 2.0f, 0.0f}), 36.0f, 2.0f);
    for (float x : {20.0f, 22.0f}) {
        auto* changer = new q::GravityChanger(&world, q::Position{x, 6.0f, 0.0f});
        changer->setPlacementAll(q::Position{x, 6.0f, 0.0f}, kHalfTurn, 1.0f, 1.0f);
        world.addObject(changer, true, true);
        if (!world.m_currentGravityChanger) {
            world.m_currentGravityChanger = changer;
        }
    }
    q::GameObject* effect = q::objectFactoryCreate(&world, q::ObjectType::ParticleEffect, 0);
    if (!effect) {
        std::fprintf(stderr, "level-make: no particle effect\n");
        return false;
    }
    placed(world, effect, 24.0f, 6.0f);
    placed(world, new q::ForceObject(&world, q::Position{26.0f, 2.0f, 0.0f}, 0.0f, q::ForceObject::Linear),
           26.0f, 2.0f);
    placed(world, new q::ForceObject(&world, q::Position{27.0f, 2.0f, 0.0f}, 0.0f, q::ForceObject::Angular),
           27.0f, 2.0f);
    auto* linker = placed(world, new q::LinkerObject(&world), 29.0f, 4.0f);
    linker->setLinkedObject(0, obstacle(world, kPineCrate, 28.0f, 0.5f));
    linker->setLinkedObject(1, obstacle(world, kPineCrate, 30.0f, 0.5f));
    // The portal pair near the start, where play wakes what lies there, with a crate over the first:
    // once time runs it falls in and comes out of the second.
    for (q::Portal* portal : {placed(world, new q::Portal(&world), 14.0f, 3.0f),
                              placed(world, new q::Portal(&world), 18.0f, 3.0f)}) {
        portal->enabled = true;
    }
    obstacle(world, kPineCrate, 14.0f, 6.0f);
    placed(world, new q::TimeScape(&world, q::Position{38.0f, 6.0f, 0.0f}), 38.0f, 6.0f)->stopTimeAtStart =
        true;
    placed(world, new q::Avatar(&world, q::Position{3.0f, 3.0f, 0.0f}, 0.0f), 3.0f, 3.0f);
    placed(world, new q::Avatar(&world, q::Position{45.0f, 3.0f, 0.0f}, 0.0f), 45.0f, 3.0f);
    return save(world, folder / "forces.dat", compress);
}

// The machines of a level, within the frame of "game-logic.dat": the four joint kinds, each between
// a stone slab and a crate, and a pin holding a crate to its own anchor; a laser post whose beam a
// stone slab crosses and a laser turret, each with its laser; a saw above a breakable crate; a
// tree; an object emitter; a shooting obstacle of each kind and a humming saw; an avatar.
bool writeMachines(const std::filesystem::path& folder, bool compress) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDawn)));
    world.m_random.seed(1);
    world.m_level->setName("MACHINES");
    addFrame(world, {});
    q::Joint* const kinds[] = {new q::JointRevolute(&world), new q::JointWeld(&world),
                               new q::JointPrismatic(&world), new q::JointDistance(&world)};
    float x = 8.0f;
    for (q::Joint* joint : kinds) {
        placed(world, joint, x + 0.5f, 3.0f);
        joint->setConnectedObject(0, obstacle(world, kStoneSlab, x, 3.0f));
        joint->setConnectedObject(1, obstacle(world, kPineCrate, x + 1.0f, 3.0f));
        x += 4.0f;
    }
    auto* anchored = new q::JointRevolute(&world);
    placed(world, anchored, 26.0f, 3.0f);
    anchored->setConnectedObject(1, obstacle(world, kPineCrate, 26.0f, 3.0f));
    constexpr int32_t kSaw = q::ObstacleId::Saw;
    const std::pair<int32_t, float> lasers[] = {{q::ObstacleId::LaserHolder, 30.0f},
                                                {q::ObstacleId::LaserTurret, 34.0f}};
    for (const auto& [id, at] : lasers) {
        if (!q::placeEmitterLaser(world, obstacle(world, id, at, 1.0f), id == q::ObstacleId::LaserHolder)) {
            std::fprintf(stderr, "level-make: obstacle %d has no laser\n", id);
            return false;
        }
    }
    obstacle(world, kStoneSlab, 30.0f, 5.0f);
    q::Obstacle* saw = obstacle(world, kSaw, 38.0f, 4.0f);
    saw->setFlag(q::ObstacleFlag::Deadly, true);
    obstacle(world, kPineCrate, 38.0f, 2.0f)->setFlag(q::ObstacleFlag::Destroyable, true);
    XmlNode* tree = GameData::instance()->findBackground(kDawn, kTreeGraphic);
    if (!tree) {
        std::fprintf(stderr, "level-make: the dawn theme has no graphic %d\n", kTreeGraphic);
        return false;
    }
    placed(world, new q::Background(&world, tree, q::Position{44.0f, 0.0f, 0.0f}, 0.0f), 44.0f, 0.0f);
    if (q::GameObject* emitter = q::objectFactoryCreate(&world, q::ObjectType::ObjectEmitter, 0)) {
        placed(world, emitter, 46.0f, 8.0f);
    }
    // The shooting obstacles, high at the far end, out of range of the avatar, and the humming saw.
    float shooterX = 44.5f;
    for (int32_t id : {101, 102, 103, 106, 107}) {
        obstacle(world, id, shooterX, 12.0f);
        shooterX += 1.0f;
    }
    obstacle(world, 31, 42.0f, 8.0f);
    placed(world, new q::Avatar(&world, q::Position{3.0f, 3.0f, 0.0f}, 0.0f), 3.0f, 3.0f);
    return save(world, folder / "machines.dat", compress);
}

// The logic objects of the property handlers' tests, within the frame of "game-logic.dat": an area
// trigger of 4 m by 4 m over the start checkpoint's spawn point, reacting to avatars (the player's
// avatar starts inside it; the trigger drives nothing), an enabler
// event (mode on, no targets), a magnet switched off that shows its effect, a curve value source feeding a
// stone slab's opacity, a hit trigger listing a crate on each side, an input trigger and a compare filter.
bool writeLogic(const std::filesystem::path& folder, bool compress) {
    constexpr int32_t kOpacity = 1;
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDawn)));
    world.m_random.seed(1);
    world.m_level->setName("LOGIC");
    addFrame(world, {});
    constexpr uint8_t kAvatars = 1;
    placed(world, new q::SignalSystem::TriggerArea(), 6.0f, 2.5f)->triggerMask = kAvatars;
    placed(world, new q::SignalSystem::EventEnabler(), 9.0f, 4.0f)->mode = 0;
    auto* magnet = placed(world, new q::Magnet(&world, q::Position{13.0f, 4.0f, 0.0f}), 13.0f, 4.0f);
    magnet->setEnabled(false);
    magnet->setShowEffect(true);
    auto* curve = placed(world, new q::SignalSystem::ValueSourceCurve(), 17.0f, 6.0f);
    curve->addTarget(obstacle(world, kStoneSlab, 17.0f, 0.5f), kOpacity, false, false);
    auto* hit = new q::SignalSystem::TriggerHit();
    placed<q::GameObject>(world, hit, 22.0f, 4.0f);
    hit->addSideTarget(0, obstacle(world, kPineCrate, 21.0f, 0.5f));
    hit->addSideTarget(1, obstacle(world, kPineCrate, 23.0f, 0.5f));
    placed(world, new q::SignalSystem::TriggerInput(), 26.0f, 4.0f);
    auto* compare = placed(world, new q::SignalSystem::FilterCompare(), 29.0f, 4.0f);
    compare->op = 2;
    compare->left = 3.0f;
    compare->right = 1.0f;
    return save(world, folder / "logic.dat", compress);
}

// The scenery of the property handlers' tests, within the frame of "game-logic.dat": a rectangle
// filler and a circle filler, a toner, a label with its box, a tree, a blow vacuum, an angular force
// object, an angle source measuring between two crates and one with its first object only and a pair
// of eyes of the first entry.
bool writeScenery(const std::filesystem::path& folder, bool compress) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDawn)));
    world.m_random.seed(1);
    world.m_level->setName("SCENERY");
    addFrame(world, {});
    placed(world, new q::BlackFiller(&world, q::Position{9.0f, 3.0f, 0.0f}, 0, false, false, true), 9.0f,
           3.0f);
    placed(world, new q::BlackFiller(&world, q::Position{12.0f, 3.0f, 0.0f}, 0, true, false, true), 12.0f,
           3.0f);
    // The toner tints the whole view: a light one, so that the level shows through.
    placed(world, new q::Toner(&world, q::Position{15.0f, 4.0f, 0.0f}, 0), 15.0f, 4.0f)
        ->setEditorOpacity(0.25f);
    placed(world, new q::LabelObject(&world, q::Position{18.0f, 4.0f, 0.0f}, 0), 18.0f, 4.0f)
        ->setText("HELLO");
    if (!scenery(world, kDawn, kTreeGraphic, 21.0f, 0.0f)) {
        return false;
    }
    placed(world, new q::BlowVacuum(&world, q::Position{24.0f, 2.0f, 0.0f}), 24.0f, 2.0f);
    placed(world, new q::ForceObject(&world, q::Position{27.0f, 2.0f, 0.0f}, 0.0f, q::ForceObject::Angular),
           27.0f, 2.0f);
    auto* both = placed(world, new q::SignalSystem::ValueSourceAngle(), 30.0f, 6.0f);
    both->setLink(0, obstacle(world, kPineCrate, 29.0f, 0.5f));
    both->setLink(1, obstacle(world, kPineCrate, 31.0f, 0.5f));
    auto* single = placed(world, new q::SignalSystem::ValueSourceAngle(), 33.0f, 6.0f);
    single->setLink(0, obstacle(world, kPineCrate, 33.0f, 0.5f));
    placed(world, new q::Eyes(&world, q::Position{36.0f, 4.0f, 0.0f}, 0, 0), 36.0f, 4.0f);
    return save(world, folder / "scenery.dat", compress);
}

// The level a player publishes: the frame of "game-logic.dat" with open air from the start to the
// end point, so that flying right at the end point's height reaches its mouth; above the flight,
// out of its way, three portals, two clone items and a super clone, one item of each other counted
// kind (speed, roller, bouncy, sticky, time), a label, a time scape and a magnet; beyond the end
// point, on the ground, a laser post and a laser turret, both lasers off.
bool writePublish(const std::filesystem::path& folder, bool compress) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(kDawn)));
    world.m_random.seed(1);
    world.m_level->setName("PUBLISHED RUN");
    addFrame(world, {});
    float x = 8.0f;
    auto next = [&x] {
        const float at = x;
        x += 2.0f;
        return at;
    };
    for (int i = 0; i < 3; ++i) {
        const float at = next();
        placed(world, new q::Portal(&world), at, 14.0f);
    }
    for (int32_t kind : {10, 10, 11, 2, 8, 4, 5, 6}) {
        const float at = next();
        q::Item* item = q::placeItemOfKind(&world, kind, q::Position{at, 14.0f, 0.0f});
        if (!item) {
            std::fprintf(stderr, "level-make: no item of kind %d\n", kind);
            return false;
        }
        item->setDynamic(false);
        placed(world, item, at, 14.0f);
    }
    const float labelAt = next();
    placed(world, new q::LabelObject(&world, q::Position{labelAt, 16.0f, 0.0f}, 0), labelAt, 16.0f);
    const float scapeAt = next();
    placed(world, new q::TimeScape(&world, q::Position{scapeAt, 16.0f, 0.0f}), scapeAt, 16.0f);
    placed(world, new q::Magnet(&world, q::Position{36.0f, 18.0f, 0.0f}), 36.0f, 18.0f)->setShowEffect(false);
    for (const auto& [id, at] :
         {std::pair{q::ObstacleId::LaserHolder, 44.0f}, std::pair{q::ObstacleId::LaserTurret, 47.0f}}) {
        if (!q::placeEmitterLaser(world, obstacle(world, id, at, 1.0f), false)) {
            std::fprintf(stderr, "level-make: obstacle %d has no laser\n", id);
            return false;
        }
    }
    return save(world, folder / "publish.dat", compress);
}

} // namespace
} // namespace editor_fixtures

bool writeEditorObjectGroups(const std::filesystem::path& folder) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    return editor_fixtures::writeLogicGroup(folder) && editor_fixtures::writeDuskTreesGroup(folder);
}

bool writeEditorTemplates(const std::filesystem::path& folder, bool compress) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    const char* names[] = {"background_dawn.dat", "background_day.dat", "background_dusk.dat",
                           "background_night.dat"};
    for (int32_t timeOfDay = 0; timeOfDay < 4; ++timeOfDay) {
        if (!editor_fixtures::writeBackgroundTemplate(folder, timeOfDay, names[timeOfDay], compress)) {
            return false;
        }
    }
    const char* hills[] = {"background_dawn_2.dat", "background_day_2.dat", "background_dusk_2.dat",
                           "background_night_2.dat"};
    for (int32_t timeOfDay = 0; timeOfDay < 4; ++timeOfDay) {
        if (!editor_fixtures::writeHillsTemplate(folder, timeOfDay, hills[timeOfDay], compress)) {
            return false;
        }
    }
    return editor_fixtures::writeForegroundTemplate(folder, compress) &&
           editor_fixtures::writeStepsTemplate(folder, compress) && editor_fixtures::writeCutTemplate(folder);
}

bool writeEditorFixtures(const std::filesystem::path& folder, bool compress) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    return editor_fixtures::writeBasic(folder, compress) && editor_fixtures::writeBig(folder, compress) &&
           editor_fixtures::writeGameLogic(folder, compress) &&
           editor_fixtures::writeTransform(folder, compress) &&
           editor_fixtures::writeCheckpointLevels(folder, compress) &&
           editor_fixtures::writeLinked(folder, compress) &&
           editor_fixtures::writeProperties(folder, compress) &&
           editor_fixtures::writePublish(folder, compress);
}

bool writePropertyFixtures(const std::filesystem::path& folder, bool compress) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    return editor_fixtures::writeEveryClass(folder, compress) &&
           editor_fixtures::writeEvents(folder, compress) && editor_fixtures::writeForces(folder, compress) &&
           editor_fixtures::writeMachines(folder, compress) &&
           editor_fixtures::writeLogic(folder, compress) && editor_fixtures::writeScenery(folder, compress);
}
