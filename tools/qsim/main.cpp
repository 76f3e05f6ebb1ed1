// qsim LEVEL [--ticks N] [--players N] [--input-seed S] [--kill-at T] [--record FILE]
// qsim LEVEL --pilot H [--ticks N] [--record FILE]
// qsim LEVEL --replay FILE [--kill-at T]
//
// Loads a level file headless, starts an attempt with the game's avatars for N players (1 to 4,
// default 1) and runs N fixed ticks (default 600) frame by frame, printing every 60 ticks (one
// second of play) the tick, a hash of every body's transform and velocity, the number of bodies
// and the camera's x in metres. The same level, input and build print the same lines on every run;
// replays and tests compare them.
//
// The gameplay settings (the kill line's speed, the safe position) come from "gameplay.xml" in the
// data folder the level lies in (above its "levels/" or "editor/tutorials/"); without that file the camera
// stands still. The obstacles' definitions and shapes come from "obstacles.xml" and
// "collisionmodels.plist" there, and the items' from "Items.json", which must be present.
//
// With --input-seed the players give input drawn from that seed, written into the input recorder's
// table as the input layer would; without it they give none. With --kill-at, the first player's
// avatars are killed at tick T (as a hazard of the level would) and, when the wait after the death
// ends, play resumes at the current checkpoint (a "respawn" line tells where); the fades and the
// start screen's countdown that only show on screen are skipped. --record writes the attempt that
// the recorder kept to FILE. --replay plays a recording back on the level, with as many players as
// it was made with and for as many ticks as it holds, and prints the lines of the recorded run; a
// recording made with --kill-at is replayed with the same --kill-at, since the recording holds only
// the input (and a respawn at the first checkpoint begins a new attempt, so that the recording holds
// what came after it only). When the avatars get home a "home" line tells at which tick. When the
// camera passes the level's right border the level is over: an "end" line tells at which tick, and
// nothing more runs (the camera of a multiplayer round never ends it). A level whose avatars got
// home runs on to that end past N ticks (a recording holds the input up to the avatars' arrival).
//
// --pilot H flies the first player's first avatar through the level as a player would: the action
// is held while the avatar is below H metres (or sinking below H + 1), and the right key while it
// is less than 12 m ahead of the kill line. With --record it writes the input that finished a sample
// level, which the tests replay to its end.
#include "game/elements/markers/EndPoint.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/GameRegistration.h"
#include "game/world/sim/InputRecorder.h"
#include "game/world/sim/InputRecording.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"
#include "services/bytes/RandomGenerator.h"
#include "services/gamedata/GameDocuments.h"
#include "tools/common/ItemData.h"
#include "tools/common/ObstacleData.h"
#include "tools/common/StateHash.h"
#include "tools/common/XmlFile.h"

#include <box2d/box2d.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<std::vector<uint8_t>> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

// One frame of live input for every player: now and then a held slot of a group flips, a pulse
// comes, or the group's second slot flips between released and half pressed.
void drawInputs(RandomGenerator& random, InputRecorder& recorder, int32_t players) {
    for (int32_t i = 0; i < players; ++i) {
        for (int32_t group = 0; group < InputRecorder::frameValues; ++group) {
            float& held = recorder.input(3 * group, i);
            if (random.nextInt(24) == 0) {
                held = held > 0.0f ? 0.0f : 1.0f;
            }
            if (random.nextInt(90) == 0) {
                recorder.input(3 * group + 1, i) = 1.0f;
            }
            float& analogue = recorder.input(3 * group + 2, i);
            if (random.nextInt(60) == 0) {
                analogue = analogue > 0.0f ? 0.0f : 0.5f;
            }
        }
    }
}

// One frame of the pilot's input for the first player (see above).
void pilotInputs(World& world, InputRecorder& recorder, float height) {
    float& action = recorder.input(3 * InputRecorder::Action, 0);
    float& right = recorder.input(3 * InputRecorder::Right, 0);
    action = 0.0f;
    right = 0.0f;
    if (world.m_activePlayers.empty() || world.m_activePlayers.front()->avatars.empty()) {
        return;
    }
    q::GameObject* avatar = world.m_activePlayers.front()->avatars.front();
    const b2Body* body = avatar->body();
    if (!body) {
        return;
    }
    const b2Vec2 at = body->GetPosition();
    const float falling = body->GetLinearVelocity().y;
    if (at.y < height || (at.y < height + 1.0f && falling < -1.0f)) {
        action = 1.0f;
    }
    const float wall = world.m_screenWall ? world.m_screenWall->position().x : at.x;
    if (at.x < wall + 12.0f) {
        right = 1.0f;
    }
}

// The data folder of a level file: the nearest folder above the level's that holds "obstacles.xml"
// (the one above "levels/", or above "editor/tutorials/"); the folder above the level's otherwise.
std::filesystem::path dataFolderOf(const std::string& levelPath) {
    const std::filesystem::path first = std::filesystem::path(levelPath).parent_path().parent_path();
    std::filesystem::path folder = first;
    for (int up = 0; up < 3 && !folder.empty(); ++up, folder = folder.parent_path()) {
        std::error_code missing;
        if (std::filesystem::exists(folder / "obstacles.xml", missing)) {
            return folder;
        }
        if (folder == folder.parent_path()) {
            break;
        }
    }
    return first;
}

// Parses the data folder's gameplay settings into their document; the text lives as long as the
// program. False, with the reason in `error`, when the file is there but cannot be read whole.
bool loadGameplaySettings(const std::string& levelPath, std::string& error) {
    static std::vector<char> text;
    const std::filesystem::path file = dataFolderOf(levelPath) / "gameplay.xml";
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) {
        return true;
    }
    return tools::readXmlDocument(file, text, gameplayDocument, error);
}

int usage() {
    std::fprintf(stderr, "usage: qsim LEVEL [--ticks N] [--players N] [--input-seed S] [--kill-at T] "
                         "[--record FILE]\n"
                         "       qsim LEVEL --pilot H [--ticks N] [--record FILE]\n"
                         "       qsim LEVEL --replay FILE [--kill-at T]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string path;
    std::string recordPath;
    std::string replayPath;
    long ticks = 600;
    long killAt = -1;
    long players = 1;
    std::optional<uint32_t> inputSeed;
    std::optional<float> pilotHeight;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--ticks") == 0 && hasValue) {
            ticks = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--kill-at") == 0 && hasValue) {
            killAt = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--players") == 0 && hasValue) {
            players = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--input-seed") == 0 && hasValue) {
            inputSeed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--pilot") == 0 && hasValue) {
            pilotHeight = std::strtof(argv[++i], nullptr);
        } else if (std::strcmp(argv[i], "--record") == 0 && hasValue) {
            recordPath = argv[++i];
        } else if (std::strcmp(argv[i], "--replay") == 0 && hasValue) {
            replayPath = argv[++i];
        } else if (argv[i][0] == '-') {
            return usage();
        } else {
            path = argv[i];
        }
    }
    if (path.empty() || ticks < 0 || players < 1 || players > InputRecorder::maxPlayers ||
        (!replayPath.empty() && (inputSeed || pilotHeight || !recordPath.empty())) ||
        (pilotHeight && inputSeed)) {
        return usage();
    }
    InputRecording recording;
    if (!replayPath.empty()) {
        const auto bytes = readBytes(replayPath);
        if (!bytes) {
            std::fprintf(stderr, "qsim: cannot read %s\n", replayPath.c_str());
            return 1;
        }
        if (!readInputRecording(*bytes, recording)) {
            std::fprintf(stderr, "qsim: %s is not a recording qsim can replay\n", replayPath.c_str());
            return 1;
        }
        players = recording.players;
        ticks = static_cast<long>(recording.stream.size() / InputRecorder::frameValues /
                                  static_cast<size_t>(recording.players));
    }
    const auto levelBytes = readBytes(path);
    if (!levelBytes) {
        std::fprintf(stderr, "qsim: cannot read %s\n", path.c_str());
        return 1;
    }
    if (std::string error; !loadGameplaySettings(path, error)) {
        std::fprintf(stderr, "qsim: the gameplay settings are damaged: %s\n", error.c_str());
        return 1;
    }
    q::registerGameLibraries();
    {
        std::string error;
        const std::filesystem::path resources = dataFolderOf(path);
        if (!tools::loadObstacleData(resources, error) || !tools::loadItemData(resources, error)) {
            std::fprintf(stderr, "qsim: %s\n", error.c_str());
            return 1;
        }
    }
    // Headless there are no sprite frames, so no ground edge piece would have a width: the level
    // runs without the generated ground edges.
    LevelContainer::setEdgePieceMaker(nullptr);
    // The stall rule and the seed read a clock that never moves, so a slow machine prints the same
    // lines.
    platform::FakeClock still;
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo());
    world.setStepClock(&still);
    ByteBuffer buffer(levelBytes->data(), levelBytes->size());
    const int32_t result = world.m_level->load(buffer, false);
    if (result != 0) {
        std::fprintf(stderr, "qsim: %s is %s\n", path.c_str(), result == 2 ? "too new" : "damaged");
        return 1;
    }
    if (players != 1) {
        world.setupPlayersInOrder(static_cast<int32_t>(players));
    }
    InputRecorder& recorder = world.inputRecorder();
    if (replayPath.empty()) {
        world.reset(ResetNewAttempt);
    } else {
        recorder.load(recording);
        world.reset(ResetReplay);
    }
    world.setState(PlayState::Playing);
    RandomGenerator input(inputSeed.value_or(0));
    // One frame of 1/60 s runs at most one tick. A frame that runs none (the world is waiting for
    // the player after a respawn) is followed by the player's first action, which starts play.
    // Once the avatars are home (state 9) the input is over, and a recording ends there: the camera
    // still runs on to the level's end, for at most a minute.
    long ran = 0;
    long completedFrames = 0;
    for (long frame = 0;
         (ran < ticks || (world.playState().state() == PlayState::Done && completedFrames < 3600)) &&
         frame < 4 * ticks + 3660;
         ++frame) {
        if (world.playState().state() == PlayState::Done) {
            ++completedFrames;
        }
        if (world.playState().state() == PlayState::Ready ||
            world.playState().state() == PlayState::RestartFade) {
            world.setState(PlayState::Playing);
        }
        // A multiplayer start (and a co-op replay) waits for the start screen's countdown, which
        // only shows on screen: play starts at once.
        world.playState().endCountdown();
        if (ran + 1 == killAt) {
            world.killPlayer(0);
        }
        if (inputSeed) {
            drawInputs(input, recorder, static_cast<int32_t>(players));
        }
        if (pilotHeight) {
            pilotInputs(world, recorder, *pilotHeight);
        }
        // The camera passed the level's right border: the level is over and nothing runs on.
        if (world.playState().state() == PlayState::Finished) {
            std::printf("end %6ld\n", ran);
            break;
        }
        const int32_t before = world.m_tick;
        const PlayState stateBefore = world.playState().state();
        world.update(1.0f / 60.0f);
        // A respawn at the first checkpoint starts a new attempt from tick 0: a tick ran whenever
        // the tick moved.
        if (world.m_tick == before) {
            continue;
        }
        ++ran;
        if (stateBefore == PlayState::Dying && world.playState().state() == PlayState::RestartFade) {
            std::printf("respawn %6ld checkpoint %d\n", ran, world.checkpoints().index());
        }
        // The level is over because the avatars got home (a multiplayer round also ends when all
        // but one player are out: there an avatar must have arrived).
        const bool multiplayer = world.levelInfo() && world.levelInfo()->mode() == GameMode::Multiplayer;
        if (stateBefore != PlayState::Done && world.playState().state() == PlayState::Done &&
            (!multiplayer || !world.avatarFinishTicks().empty())) {
            std::printf("home %6ld\n", ran);
        }
        if (ran % 60 == 0) {
            int32_t bodies = 0;
            const uint64_t hash = tools::stateHash(world.m_physicsWorld, bodies);
            std::printf("%6ld %016llx %d %.3f\n", ran, static_cast<unsigned long long>(hash), bodies,
                        static_cast<double>(world.m_screenWall->position().x));
        }
        // The level's last tick may be the recording's last too.
        if (world.playState().state() == PlayState::Finished) {
            std::printf("end %6ld\n", ran);
            break;
        }
    }
    if (!recordPath.empty()) {
        const std::vector<unsigned char> bytes = writeInputRecording(recorder.recording());
        std::ofstream out(recordPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "qsim: cannot write %s\n", recordPath.c_str());
            return 1;
        }
    }
    return 0;
}
