// level-make [--uncompressed] FOLDER: writes the sample data set's levels, built in code and saved
// through the game's own level writer, into FOLDER/levels/, the editor's templates into
// FOLDER/editor/templates/ (EditorFixtures.h) and the editor's tutorials into FOLDER/editor/tutorials/.
// level-make [--uncompressed] --editor-fixtures FOLDER OUT: writes the level files of the editor's
// tests (EditorFixtures.h) into OUT, with the definitions of FOLDER.
// level-make [--uncompressed] --property-fixtures FOLDER OUT: writes the level file of the property
// handlers' tests (EditorFixtures.h) into OUT, with the definitions of FOLDER.
// level-make --check-lists FOLDER: checks that every level the level lists of
// FOLDER/levels_consoles.xml name has its file in FOLDER/levels/ (exit status 1 when one has none).
//
// The levels: the menus' backdrops (levels 167, and
// 106, 108, 109, 110, 488 and 1808 behind the main menu), the intro (level 190), the story pack
// (levels 1 to 4 at dawn, 5 to 8 at day), a physics sample
// for qsim (level 900: obstacles of the folder's "obstacles.xml" with its collision shapes: a
// ground of stone slabs, a chain of links pinned to a motor-turned arm, an ember keg that falls
// onto the ground, a tar pad and a pebble cannon), the tutorial level 1549 and the level frame
// sample (level 901). Every level has the sky of its time of day behind it (Sky.cpp), and every level
// that is played has three missions of its own (LevelMissions.h). The same build and data always
// give the same bytes. The levels of more than one player come from TogetherLevels.cpp.
#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/forces/Magnet.h"
#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/Portal.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/elements/scenery/Background.h"
#include "game/logic/EventEnabler.h"
#include "game/logic/TriggerArea.h"
#include "game/objects/joints/JointKinds.h"
#include "game/player/Avatar.h"
#include "game/player/ItemKinds.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/GameRegistration.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameDocuments.h"
#include "services/levels/LevelDatabase.h"
#include "tools/common/ItemData.h"
#include "tools/common/ObstacleData.h"
#include "tools/common/SceneryData.h"
#include "tools/common/XmlFile.h"
#include "tools/level-make/EditorFixtures.h"
#include "tools/level-make/LevelMissions.h"
#include "tools/level-make/Sky.h"
#include "tools/level-make/TogetherLevels.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

template <typename T> T* place(World& world, T* object, float x, float y) {
    object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
    world.addObject(object, true, true);
    return object;
}

q::Obstacle* obstacle(World& world, int32_t id, float x, float y) {
    return place(world, new q::Obstacle(&world, id, q::Position{x, y, 0.0f}), x, y);
}

// Definition ids of the sample data's obstacles.
constexpr int32_t kStoneSlab = 1;
constexpr int32_t kEmberKeg = 3;
constexpr int32_t kTarPad = 4;
constexpr int32_t kWindmillArm = 5;
constexpr int32_t kChainLink = 7;
constexpr int32_t kPebbleCannon = 8;

// A ground of slabs; an arm turned by its own motor with four links hanging off it in a row, each
// pinned to the one before; an ember keg dropped beside the chain, a tar pad on the ground and a
// pebble cannon near the start, aiming at the avatars.
void addPhysicsSample(World& world) {
    for (int i = 0; i < 15; ++i) {
        obstacle(world, kStoneSlab, 9.5f + 3.0f * static_cast<float>(i), -0.25f);
    }
    q::GameObject* previous = obstacle(world, kWindmillArm, 20.0f, 8.0f);
    std::vector<q::GameObject*> links;
    for (int i = 0; i < 4; ++i) {
        links.push_back(obstacle(world, kChainLink, 23.0f + 2.0f * static_cast<float>(i), 8.0f));
    }
    obstacle(world, kEmberKeg, 24.0f, 4.0f);
    obstacle(world, kTarPad, 28.0f, 0.125f);
    obstacle(world, kPebbleCannon, 14.0f, 2.0f);
    for (int i = 0; i < 4; ++i) {
        auto* pin = place(world, new q::JointRevolute(&world), 22.0f + 2.0f * static_cast<float>(i), 8.0f);
        pin->setConnectedObject(0, previous);
        pin->setConnectedObject(1, links[i]);
        previous = links[i];
    }
}

// A new fan or magnet takes its switches from the property table, which level-make does not read:
// without these it is written still, pulling or blowing nothing, and its effect (the air stream,
// the magnet's picture) never emits. A fan's stream shows while it blows.
void switchOn(q::BlowVacuum& fan) {
    fan.setEffectVisible(true);
    fan.setEnabled(true);
}

void switchOn(q::Magnet& magnet) {
    magnet.setShowEffect(true);
    magnet.setEnabled(true);
}

// Level 1. Up to the first middle checkpoint the band the avatar flies in (up to 4 m above the
// ground) stays open: a ground of slabs, and above the band a shelf of slabs with crates and an ember
// keg, hanging items to reach for, a fan blowing down from the top and a magnet. Past it stand crates
// and a tar pad on the ground, thorn bushes that kill, a sea mine and a pebble cannon. Clouds and
// far hills make its scenery.
void addFirstFlight(World& world) {
    constexpr int32_t kPineCrate = 2;
    constexpr int32_t kThornBush = 6;
    constexpr int32_t kSeaMine = 99;
    const float ground[] = {9.5f,  12.5f, 15.5f,  18.5f,  21.5f,  30.5f,  33.5f,  36.5f, 60.5f,
                            63.5f, 66.5f, 105.5f, 108.5f, 111.5f, 114.5f, 130.5f, 133.5f};
    for (float x : ground) {
        obstacle(world, kStoneSlab, x, -0.25f);
    }
    obstacle(world, kTarPad, 65.0f, 0.125f);
    for (float x : {12.5f, 15.5f, 40.5f}) {
        obstacle(world, kStoneSlab, x, 6.0f);
    }
    obstacle(world, kPineCrate, 12.0f, 6.75f);
    obstacle(world, kPineCrate, 13.0f, 6.75f);
    obstacle(world, kPineCrate, 12.5f, 7.75f);
    obstacle(world, kEmberKeg, 16.0f, 6.75f);
    obstacle(world, kPineCrate, 62.0f, 0.5f);
    obstacle(world, kPineCrate, 63.0f, 0.5f);
    obstacle(world, kThornBush, 108.0f, 0.5f);
    obstacle(world, kThornBush, 113.0f, 0.5f);
    obstacle(world, kSeaMine, 122.0f, 6.0f);
    obstacle(world, kPebbleCannon, 132.0f, 1.0f);
    const struct {
        int32_t kind; // heavy 0, speed 2, slow 3, sticky 5, clone 10
        float x;
        float y;
    } items[] = {{2, 8.0f, 6.0f},  {0, 18.0f, 7.5f}, {10, 26.0f, 6.0f},
                 {5, 40.0f, 7.0f}, {3, 75.0f, 4.0f}, {2, 118.0f, 3.0f}};
    // The items hang where they are placed until an avatar comes near.
    for (const auto& item : items) {
        q::Item* made = q::placeItemOfKind(&world, item.kind, q::Position{item.x, item.y, 0.0f});
        made->setDynamic(false);
        place(world, made, item.x, item.y);
    }
    auto* fan = place(world, new q::BlowVacuum(&world), 4.0f, 9.5f);
    fan->setPlacementAll(q::Position{4.0f, 9.5f, 0.0f}, 3.14159265f, 1.0f, 1.0f);
    fan->blowStrength = 20.0f;
    fan->blowWidth = 2.0f;
    fan->blowHeight = 3.0f;
    switchOn(*fan);
    auto* magnet = place(world, new q::Magnet(&world), 9.5f, 8.5f);
    magnet->strength = 30.0f;
    magnet->radius = 1.5f;
    switchOn(*magnet);
    // Scenery of the level's time of day (dawn, the first theme) on the two far layers that move
    // slower than play: clouds (graphic 5, layer 8) and far hills (graphic 6, layer 9).
    const struct {
        int32_t graphic;
        float x;
        float y;
    } scenery[] = {{5, 6.0f, 8.0f},  {5, 20.0f, 7.0f},  {5, 45.0f, 8.5f},
                   {6, 4.0f, 0.25f}, {6, 16.0f, 0.25f}, {6, 40.0f, 0.25f}};
    for (const auto& piece : scenery) {
        if (XmlNode* definition = GameData::instance()->findBackground(0, piece.graphic)) {
            place(world, new q::Background(&world, definition, q::Position{piece.x, piece.y, 0.0f}, 0.0f),
                  piece.x, piece.y);
        }
    }
}

// ---- the story pack: dawn 1 to 4, day 5 to 8 ----
// Every level of the pack has a ground of slabs with gaps and keeps the band the avatar flies in
// (about 2 to 5 m above the ground) passable, so that a player who keeps flying right at that height
// reaches the end; what each level shows sits in and around that band.

constexpr int32_t kPineCrate = 2;
constexpr int32_t kThornBush = 6;

// Slabs from x `from` to `to` (3 m each), leaving out the ones whose centre falls in a gap.
void addGround(World& world, float from, float to, std::initializer_list<std::pair<float, float>> gaps = {}) {
    for (float x = from; x <= to; x += 3.0f) {
        bool open = false;
        for (const auto& [start, end] : gaps) {
            open = open || (x >= start && x <= end);
        }
        if (!open) {
            obstacle(world, kStoneSlab, x, -0.25f);
        }
    }
}

// A power-up of the kind (heavy 0, speed 2, slow 3, sticky 5, clone 10) hanging where it is placed.
void hangItem(World& world, int32_t kind, float x, float y) {
    q::Item* made = q::placeItemOfKind(&world, kind, q::Position{x, y, 0.0f});
    made->setDynamic(false);
    place(world, made, x, y);
}

q::BlowVacuum* fan(World& world, float x, float y, float angle, float strength, float width, float height) {
    auto* made = place(world, new q::BlowVacuum(&world), x, y);
    made->setPlacementAll(q::Position{x, y, 0.0f}, angle, 1.0f, 1.0f);
    made->blowStrength = strength;
    made->blowWidth = width;
    made->blowHeight = height;
    return made;
}

// A fan of the story levels, blowing.
q::BlowVacuum* blowingFan(World& world, float x, float y, float angle, float strength, float width,
                          float height) {
    q::BlowVacuum* made = fan(world, x, y, angle, strength, width, height);
    switchOn(*made);
    return made;
}

q::Magnet* magnet(World& world, float x, float y, float strength, float radius) {
    auto* made = place(world, new q::Magnet(&world), x, y);
    made->strength = strength;
    made->radius = radius;
    switchOn(*made);
    return made;
}

// Scenery of the time of day on its two far layers: clouds (graphic 5) and far hills (graphic 6,
// their foot behind the ground's far fields), one of each every 20 m.
void addScenery(World& world, int32_t timeOfDay, float length) {
    for (float x = 6.0f; x < length; x += 20.0f) {
        for (const auto& [graphic, y] : {std::pair{5, 8.0f}, std::pair{6, 0.25f}}) {
            if (XmlNode* definition = GameData::instance()->findBackground(timeOfDay, graphic)) {
                place(world, new q::Background(&world, definition, q::Position{x, y, 0.0f}, 0.0f), x, y);
            }
        }
    }
}

// Level 2, power-ups: a row of hanging items in the band (speed, clone, slow, sticky, heavy), crates
// on the ground under them.
void addPowerUps(World& world) {
    addGround(world, 9.5f, 120.0f, {{45.0f, 52.0f}});
    const std::pair<int32_t, float> items[] = {{2, 14.0f}, {10, 30.0f}, {3, 58.0f}, {5, 78.0f}, {0, 98.0f}};
    for (const auto& [kind, x] : items) {
        hangItem(world, kind, x, 3.0f);
        obstacle(world, kPineCrate, x, 0.5f);
    }
    addScenery(world, 0, 120.0f);
}

// Level 3, forces: fans that blow up out of the ground under the band, magnets above it.
void addForces(World& world) {
    addGround(world, 9.5f, 120.0f, {{30.0f, 36.0f}, {70.0f, 76.0f}});
    for (float x : {20.0f, 55.0f, 90.0f}) {
        blowingFan(world, x, 0.25f, 0.0f, 8.0f, 2.0f, 2.0f);
    }
    for (float x : {40.0f, 80.0f, 105.0f}) {
        magnet(world, x, 8.5f, 10.0f, 1.5f);
    }
    addScenery(world, 0, 120.0f);
}

// Level 4, obstacles and checkpoints: stacks of crates, ember kegs, a tar pad and thorn bushes on the
// ground between five checkpoints.
void addObstacleRun(World& world) {
    addGround(world, 9.5f, 160.0f);
    for (float x : {18.0f, 48.0f, 88.0f, 128.0f}) {
        obstacle(world, kPineCrate, x, 0.5f);
        obstacle(world, kPineCrate, x + 1.0f, 0.5f);
        obstacle(world, kPineCrate, x + 0.5f, 1.5f);
    }
    for (float x : {34.0f, 104.0f}) {
        obstacle(world, kEmberKeg, x, 0.75f);
    }
    obstacle(world, kTarPad, 66.0f, 0.125f);
    for (float x : {74.0f, 116.0f, 146.0f}) {
        obstacle(world, kThornBush, x, 0.5f);
    }
    addScenery(world, 0, 160.0f);
}

// Level 5, lasers and portals: a pair of portals and two laser posts laid flat high above the band,
// each beam running 10 m ahead from its post's tip. A laser stays in a level only on the obstacle that
// carries it.
void addLasersAndPortals(World& world) {
    addGround(world, 9.5f, 120.0f);
    for (float x : {30.0f, 75.0f}) {
        q::Obstacle* post = obstacle(world, q::ObstacleId::LaserHolder, x, 8.0f);
        post->setAngle(-1.5707964f);
        post->storePlacementFromBody();
        q::Laser* laser = q::placeEmitterLaser(world, post, true);
        if (!laser) {
            std::fprintf(stderr, "level-make: the laser post has no laser\n");
            std::exit(1);
        }
        laser->setRange(10.0f);
    }
    place(world, new q::Portal(&world), 45.0f, 9.0f);
    place(world, new q::Portal(&world), 95.0f, 9.0f);
    obstacle(world, kStoneSlab, 45.0f, 7.5f);
    obstacle(world, kStoneSlab, 95.0f, 7.5f);
    addScenery(world, 1, 120.0f);
}

// Level 6, signals: an area trigger across the band whose enabler switches on the fan that blows
// over the gap behind it.
void addSignals(World& world) {
    addGround(world, 9.5f, 120.0f, {{58.0f, 70.0f}});
    auto* area = place(world, new q::SignalSystem::TriggerArea(), 45.0f, 3.0f);
    auto* enabler = place(world, new q::SignalSystem::EventEnabler(), 45.0f, 9.0f);
    enabler->mode = 0;
    // Still until the enabler switches it on; its stream shows from then.
    auto* gust = fan(world, 64.0f, 0.25f, 0.0f, 6.0f, 2.0f, 2.0f);
    gust->setEffectVisible(true);
    enabler->addTarget(gust);
    area->connect(0, enabler);
    addScenery(world, 1, 120.0f);
}

// Level 7, machinery: an arm turned by its motor with a chain of links pinned to it, hanging over
// the band, and an ember keg on a shelf.
void addMachinery(World& world) {
    addGround(world, 9.5f, 120.0f);
    for (float armX : {30.0f, 80.0f}) {
        q::GameObject* previous = obstacle(world, kWindmillArm, armX, 10.0f);
        for (int i = 0; i < 3; ++i) {
            const float x = armX + 3.0f + 2.0f * static_cast<float>(i);
            q::GameObject* link = obstacle(world, kChainLink, x, 10.0f);
            auto* pin = place(world, new q::JointRevolute(&world), x - 1.0f, 10.0f);
            pin->setConnectedObject(0, previous);
            pin->setConnectedObject(1, link);
            previous = link;
        }
    }
    obstacle(world, kStoneSlab, 55.0f, 7.0f);
    obstacle(world, kEmberKeg, 55.0f, 7.75f);
    addScenery(world, 1, 120.0f);
}

// Level 8, everything met so far: items, fans, magnets, crates and bushes.
void addDayFinale(World& world) {
    addGround(world, 9.5f, 150.0f, {{40.0f, 46.0f}, {100.0f, 106.0f}});
    hangItem(world, 2, 20.0f, 3.0f);
    hangItem(world, 10, 70.0f, 3.5f);
    blowingFan(world, 43.0f, 0.25f, 0.0f, 8.0f, 2.0f, 2.0f);
    magnet(world, 60.0f, 8.5f, 10.0f, 1.5f);
    magnet(world, 120.0f, 8.5f, 10.0f, 1.5f);
    for (float x : {30.0f, 85.0f, 130.0f}) {
        obstacle(world, kPineCrate, x, 0.5f);
    }
    for (float x : {55.0f, 112.0f}) {
        obstacle(world, kThornBush, x, 0.5f);
    }
    addScenery(world, 1, 150.0f);
}

// ---- the editor's tutorials (editor_tutorials.xml names them, in editor/tutorials/) ----
// Short levels a level maker opens from the hub to see how a level is put together; like the story
// pack, each keeps the band the avatar flies in passable and is finished by flying right through it.

// "FIRST STEPS" (day): the frame every level needs (the borders, the start, middle and end
// checkpoints and the end point) and the first things placed on it: a ground of slabs with a gap, a
// stack of crates, a hanging speed power-up and a shelf with an ember keg above the band.
void addTutorialPlacing(World& world) {
    addGround(world, 9.5f, 80.0f, {{30.0f, 36.0f}});
    obstacle(world, kPineCrate, 20.0f, 0.5f);
    obstacle(world, kPineCrate, 21.0f, 0.5f);
    obstacle(world, kPineCrate, 20.5f, 1.5f);
    hangItem(world, 2, 45.0f, 3.0f);
    obstacle(world, kStoneSlab, 58.0f, 7.0f);
    obstacle(world, kEmberKeg, 58.0f, 7.75f);
    addScenery(world, 1, 80.0f);
}

// "LINKS" (dusk): objects joined to others: an arm turned by its motor with a chain of links pinned
// to it over the band, and an area trigger across the band whose enabler switches on the fan that
// blows over the gap behind it.
void addTutorialLinks(World& world) {
    addGround(world, 9.5f, 100.0f, {{58.0f, 70.0f}});
    q::GameObject* previous = obstacle(world, kWindmillArm, 25.0f, 10.0f);
    for (int i = 0; i < 3; ++i) {
        const float x = 28.0f + 2.0f * static_cast<float>(i);
        q::GameObject* link = obstacle(world, kChainLink, x, 10.0f);
        auto* pin = place(world, new q::JointRevolute(&world), x - 1.0f, 10.0f);
        pin->setConnectedObject(0, previous);
        pin->setConnectedObject(1, link);
        previous = link;
    }
    auto* area = place(world, new q::SignalSystem::TriggerArea(), 45.0f, 3.0f);
    auto* enabler = place(world, new q::SignalSystem::EventEnabler(), 45.0f, 9.0f);
    enabler->mode = 0;
    auto* gust = fan(world, 64.0f, 0.25f, 0.0f, 6.0f, 2.0f, 2.0f);
    gust->setEffectVisible(true);
    enabler->addTarget(gust);
    area->connect(0, enabler);
    addScenery(world, 2, 100.0f);
}

// Level 190, the intro at night: the neutral player's avatar riding a row of fans over the ground,
// lanterns of items hanging above, and the night's clouds and hills behind.
void addIntro(World& world) {
    addGround(world, 0.5f, 150.0f);
    place(world, new q::Avatar(&world, q::Position{8.0f, 3.0f, 0.0f}, 0.0f), 8.0f, 3.0f);
    for (float x = 8.0f; x < 150.0f; x += 6.0f) {
        fan(world, x, 0.25f, -0.35f, 9.0f, 2.5f, 5.0f);
    }
    for (float x : {25.0f, 55.0f, 85.0f, 115.0f}) {
        hangItem(world, 10, x, 7.0f);
    }
    addScenery(world, 3, 150.0f);
}

// The main menu's backdrops (levels 106, 108, 109 and 110 by time of day, 488 and 1808 for later
// progress): an avatar carried right by a row of fans under hanging items, so that the world
// behind the menu moves, with the clouds and hills of its time of day; the menu moves the avatar of
// level 488 with the pointer.
void addMenuBackdrop(World& world) {
    addGround(world, 0.5f, 300.0f);
    place(world, new q::Avatar(&world, q::Position{8.0f, 3.0f, 0.0f}, 0.0f), 8.0f, 3.0f);
    for (float x = 8.0f; x < 300.0f; x += 6.0f) {
        fan(world, x, 0.25f, -0.35f, 9.0f, 2.5f, 5.0f);
    }
    for (float x = 20.0f; x < 300.0f; x += 24.0f) {
        hangItem(world, 10, x, 7.0f);
    }
    addScenery(world, numberOf(world.levelInfo()->timeOfDay()), 300.0f);
}

// A world loaded behind a menu starts its camera 5.5 m left of the start's spawn point and scrolls
// right from there: a backdrop's left border lies well beyond that, so that its black area never
// shows at the screen's left edge. A level that is played keeps its border 5 m before the start.
constexpr float kPlayedLeadIn = 5.0f;
constexpr float kBackdropLeadIn = 10.0f;

struct SampleLevel {
    int32_t number;
    const char* name;
    int32_t timeOfDay;
    std::vector<float> checkpoints; // x of each checkpoint, the first the start, the last the end
    void (*content)(World&) = nullptr;
    float leadIn = kPlayedLeadIn; // metres from the left border to the first checkpoint
};

const SampleLevel sampleLevels[] = {
    {167, "MENU DAWN", 0, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    {190, "INTRO", 3, {5.0f, 60.0f, 140.0f}, addIntro},
    {106, "MENU DAWN", 0, {5.0f, 290.0f}, addMenuBackdrop, kBackdropLeadIn},
    {108, "MENU DAY", 1, {5.0f, 290.0f}, addMenuBackdrop, kBackdropLeadIn},
    {109, "MENU DUSK", 2, {5.0f, 290.0f}, addMenuBackdrop, kBackdropLeadIn},
    {110, "MENU NIGHT", 3, {5.0f, 290.0f}, addMenuBackdrop, kBackdropLeadIn},
    {488, "MENU LATE NIGHT", 3, {5.0f, 290.0f}, addMenuBackdrop, kBackdropLeadIn},
    {1808, "MENU LATE DAWN", 0, {5.0f, 290.0f}, addMenuBackdrop, kBackdropLeadIn},
    {1, "FIRST FLIGHT", 0, {5.0f, 50.0f, 100.0f, 150.0f}, addFirstFlight},
    {2, "DEWDROP DASH", 0, {5.0f, 60.0f, 110.0f}, addPowerUps},
    {3, "UPDRAFT MEADOW", 0, {5.0f, 60.0f, 110.0f}, addForces},
    {4, "CRATE CANYON", 0, {5.0f, 40.0f, 80.0f, 120.0f, 150.0f}, addObstacleRun},
    {5, "MIRROR GATE", 1, {5.0f, 60.0f, 110.0f}, addLasersAndPortals},
    {6, "LANTERN LANE", 1, {5.0f, 60.0f, 110.0f}, addSignals},
    {7, "GEARWORKS", 1, {5.0f, 60.0f, 110.0f}, addMachinery},
    {8, "HIGH NOON RUN", 1, {5.0f, 50.0f, 100.0f, 140.0f}, addDayFinale},
    {900, "PHYSICS SAMPLE", 0, {5.0f, 60.0f}, addPhysicsSample},
    // The tutorial level whose start teaches the controls: the avatar starts at x 5.
    {1549, "FIRST STEPS", 3, {5.0f, 50.0f, 100.0f}},
    // The backdrops of the level packs (143, 169, 173, 177) and of the level selection (142, 170,
    // 174, 178; 483, 485, 484, 486 behind packs 2 and 3), one per time of day.
    {143, "PACKS DAWN", 0, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    {169, "PACKS DAY", 1, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    {173, "PACKS DUSK", 2, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    {177, "PACKS NIGHT", 3, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    {142, "LEVELS DAWN", 0, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    {170, "LEVELS DAY", 1, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    {174, "LEVELS DUSK", 2, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    {178, "LEVELS NIGHT", 3, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    {483, "EXTRA LEVELS DAWN", 0, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    {485, "EXTRA LEVELS DAY", 1, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    {484, "EXTRA LEVELS DUSK", 2, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    {486, "EXTRA LEVELS NIGHT", 3, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    // The backdrops of the multiplayer lobby at day, dusk and night (167 above at dawn).
    {172, "LOBBY DAY", 1, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    {175, "LOBBY DUSK", 2, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    {180, "LOBBY NIGHT", 3, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    // The backdrops of the multiplayer level selection, one per time of day.
    {168, "VERSUS LEVELS DAWN", 0, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    {171, "VERSUS LEVELS DAY", 1, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    {176, "VERSUS LEVELS DUSK", 2, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
    {179, "VERSUS LEVELS NIGHT", 3, {5.0f, 120.0f}, nullptr, kBackdropLeadIn},
};

// Writes the world's level objects as the file; false, with a message, when the level cannot be
// written.
bool saveLevelAs(const World& world, const std::filesystem::path& path, bool compress) {
    ByteBuffer bytes;
    if (LevelFile::save(world, world.m_levelObjects, bytes, compress) != 0) {
        std::fprintf(stderr, "level-make: %s could not be written\n", path.c_str());
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "level-make: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Writes the world's level objects as "level<number>.dat" in the folder.
bool saveLevelFile(const World& world, const std::filesystem::path& folder, int32_t number, bool compress) {
    return saveLevelAs(world, folder / ("level" + std::to_string(number) + ".dat"), compress);
}

// Builds the level in a world of its own and writes it as the file.
bool writeLevelAs(const SampleLevel& level, const std::filesystem::path& path, bool compress) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(timeOfDayFrom(level.timeOfDay)));
    // The world seeds its generator from the clock; the objects that draw from it when placed
    // (obstacles) must draw the same numbers in every build.
    world.m_random.seed(1);
    world.m_level->setName(level.name);
    world.levelInfo()->setMissions(missionsOfLevel(level.number));
    const float last = level.checkpoints.back();
    const float left = level.checkpoints.front() - level.leadIn;
    place(world, new q::LevelBorderMarker(&world), left, 5.0f);
    for (size_t i = 0; i < level.checkpoints.size(); ++i) {
        auto* checkpoint = place(world, new q::Checkpoint(&world), level.checkpoints[i], 2.0f);
        checkpoint->role =
            i == 0 ? q::Checkpoint::Start
                   : (i + 1 == level.checkpoints.size() ? q::Checkpoint::End : q::Checkpoint::Middle);
        checkpoint->spawnX = level.checkpoints[i];
        checkpoint->spawnY = 1.25f;
    }
    place(world, new q::EndPoint(&world), last, 5.0f);
    if (level.content) {
        level.content(world);
    }
    place(world, new q::LevelBorderMarker(&world), last + 10.0f, 5.0f);
    addSky(world, level.timeOfDay, left, last + 10.0f);
    return saveLevelAs(world, path, compress);
}

bool writeLevel(const SampleLevel& level, const std::filesystem::path& folder, bool compress) {
    return writeLevelAs(level, folder / ("level" + std::to_string(level.number) + ".dat"), compress);
}

// The editor's tutorials by their file names; their number 0 gives them the missions of a new level.
const std::pair<const char*, SampleLevel> tutorialLevels[] = {
    {"tutorial0001.dat", {0, "FIRST STEPS", 1, {5.0f, 40.0f, 75.0f}, addTutorialPlacing}},
    {"tutorial0002.dat", {0, "LINKS", 2, {5.0f, 50.0f, 90.0f}, addTutorialLinks}},
};

bool writeTutorials(const std::filesystem::path& folder, bool compress) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    for (const auto& [file, level] : tutorialLevels) {
        if (!writeLevelAs(level, folder / file, compress)) {
            return false;
        }
    }
    return true;
}

// The level frame sample (level 901, at day): the border markers and the end point made by their
// placement constructors, checkpoints that find their spawn points on the slabs under them, and the
// end point turned to face the way in. The ground's edges come with the level's load.
constexpr int32_t kFrameLevel = 901;

bool writeFrameLevel(const std::filesystem::path& folder, bool compress) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(TimeOfDay::Day));
    world.m_random.seed(1);
    world.createPhysicsWorld();
    world.m_level->setName("FRAME SAMPLE");
    const std::vector<float> checkpoints = {4.0f, 24.0f, 44.0f};
    world.addObject(new q::LevelBorderMarker(&world, 0.0f, 0), true, true);
    // A slab under each checkpoint but the end, so that their spawn points rest on it.
    for (size_t i = 0; i + 1 < checkpoints.size(); ++i) {
        obstacle(world, kStoneSlab, checkpoints[i], 1.0f);
    }
    for (size_t i = 0; i < checkpoints.size(); ++i) {
        auto* checkpoint = new q::Checkpoint(&world);
        checkpoint->role = i == 0
                               ? q::Checkpoint::Start
                               : (i + 1 == checkpoints.size() ? q::Checkpoint::End : q::Checkpoint::Middle);
        checkpoint->setPlacementAll(q::Position{checkpoints[i], 3.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        world.addObject(checkpoint, true, true);
        checkpoint->setPosition(q::Position{checkpoints[i], 3.0f, 0.0f});
    }
    world.sortCheckpoints();
    auto* end = new q::EndPoint(&world, q::Position{checkpoints.back(), 4.0f, 0.0f});
    world.addObject(end, true, true);
    end->setAngle(0.2f);
    end->storePlacementFromBody();
    world.addObject(new q::LevelBorderMarker(&world, checkpoints.back() + 6.0f, 1), true, true);
    addSky(world, 1, 0.0f, checkpoints.back() + 6.0f);
    return saveLevelFile(world, folder, kFrameLevel, compress);
}

// Every level that a mode list of the folder's level lists names must have its file in the
// folder's "levels/": false, with a line for each level that has none, otherwise (and when the lists
// cannot be read).
bool checkListedLevels(const std::filesystem::path& folder) {
    std::vector<char> text;
    std::string error;
    if (!tools::readXmlDocument(folder / "levels_consoles.xml", text, levelsDocument, error)) {
        std::fprintf(stderr, "level-make: %s\n", error.c_str());
        return false;
    }
    bool whole = true;
    for (const char* list : {"sp_levels", "coop_levels", "mp_levels", "menu_levels"}) {
        for (int32_t id : listedLevelIds(list)) {
            const std::filesystem::path file = folder / "levels" / ("level" + std::to_string(id) + ".dat");
            std::error_code ignored;
            if (!std::filesystem::is_regular_file(file, ignored)) {
                std::fprintf(stderr, "level-make: the list %s names level %d, which has no file %s\n", list,
                             id, file.c_str());
                whole = false;
            }
        }
    }
    // The document points into the text, which goes now.
    levelsDocument.clear();
    return whole;
}

} // namespace

int main(int argc, char** argv) {
    bool compress = true;
    bool checkOnly = false;
    std::string folder;
    std::string editorFixtures;
    std::string propertyFixtures;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--uncompressed") {
            compress = false;
        } else if (argument == "--check-lists") {
            checkOnly = true;
        } else if (argument == "--editor-fixtures" && i + 2 < argc) {
            folder = argv[i + 1];
            editorFixtures = argv[i + 2];
            i += 2;
        } else if (argument == "--property-fixtures" && i + 2 < argc) {
            folder = argv[i + 1];
            propertyFixtures = argv[i + 2];
            i += 2;
        } else {
            folder = argument;
        }
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: level-make [--uncompressed] FOLDER\n"
                             "       level-make [--uncompressed] --editor-fixtures FOLDER OUT\n"
                             "       level-make [--uncompressed] --property-fixtures FOLDER OUT\n"
                             "       level-make --check-lists FOLDER\n");
        return 2;
    }
    if (checkOnly) {
        return checkListedLevels(folder) ? 0 : 1;
    }
    // The same build and data write the same bytes in every run: what takes a seed from the clock
    // when it is made (the eyes' blinks) reads a clock that stands still at one second.
    static platform::FakeClock standing;
    standing.now = 1000000000u;
    platform::setClock(&standing);
    q::registerGameLibraries();
    std::string error;
    if (!tools::loadObstacleData(folder, error) || !tools::loadItemData(folder, error) ||
        !tools::loadSceneryData(folder, error)) {
        std::fprintf(stderr, "level-make: %s\n", error.c_str());
        return 1;
    }
    if (!editorFixtures.empty()) {
        return writeEditorFixtures(editorFixtures, compress) ? 0 : 1;
    }
    if (!propertyFixtures.empty()) {
        // The sound event of the fixtures plays an entry of the sound list.
        static std::vector<char> soundsText;
        if (!tools::readXmlDocument(std::filesystem::path(folder) / "sounds.xml", soundsText, soundsDocument,
                                    error)) {
            std::fprintf(stderr, "level-make: %s\n", error.c_str());
            return 1;
        }
        return writePropertyFixtures(propertyFixtures, compress) ? 0 : 1;
    }
    const std::filesystem::path levels = std::filesystem::path(folder) / "levels";
    std::filesystem::create_directories(levels);
    for (const SampleLevel& level : sampleLevels) {
        if (!writeLevel(level, levels, compress)) {
            return 1;
        }
    }
    if (!writeFrameLevel(levels, compress) || !writeTogetherLevels(levels, compress) ||
        !writeEditorTemplates(std::filesystem::path(folder) / "editor" / "templates", compress) ||
        !writeTutorials(std::filesystem::path(folder) / "editor" / "tutorials", compress) ||
        !writeEditorObjectGroups(std::filesystem::path(folder) / "editor" / "objectgroups")) {
        return 1;
    }
    return 0;
}
