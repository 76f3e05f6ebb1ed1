// qsim LEVEL --ticks N: loads a level file headless, starts an attempt with one stand-in avatar and
// runs N fixed ticks, printing every 60 ticks (one second of play) a hash of every body's
// transform and velocity. The same level and build print the same lines on every run; replays
// and tests compare them.
#include "game/elements/markers/EndPoint.h"
#include "game/objects/base/ByteBuffer.h"
#include "game/objects/joints/JointKinds.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "tools/common/SampleBlock.h"
#include "tools/common/StateHash.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Until the avatar class exists: a ball of radius 0.5 m.
class StandInAvatar : public q::GameObject {
public:
    int32_t typeId() const override { return q::ObjectType::Avatar; }
    void createBody(const q::Position& p, float angle) override {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = b2Vec2(p.x, p.y);
        def.angle = angle;
        def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<q::GameObject*>(this));
        m_body = q::ObjectHost::current()->physicsWorld()->CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        m_body->CreateFixture(&circle, 1.0f);
        computeBoundingRadius();
    }
};

} // namespace

int main(int argc, char** argv) {
    std::string path;
    long ticks = 600;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ticks") == 0 && i + 1 < argc) {
            ticks = std::strtol(argv[++i], nullptr, 10);
        } else {
            path = argv[i];
        }
    }
    if (path.empty() || ticks < 0) {
        std::fprintf(stderr, "usage: qsim LEVEL [--ticks N]\n");
        return 2;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "qsim: cannot read %s\n", path.c_str());
        return 1;
    }
    q::registerMarkerClasses();
    q::registerJointClasses();
    tools::registerSampleBlock();
    World::setAvatarMaker([](Player&) { return new StandInAvatar(); });
    // The stall rule reads a clock that never moves, so a slow machine prints the same lines.
    platform::FakeClock still;
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo());
    world.setStepClock(&still);
    ByteBuffer buffer(bytes.data(), bytes.size());
    const int32_t result = world.m_level->load(buffer, false);
    if (result != 0) {
        std::fprintf(stderr, "qsim: %s is %s\n", path.c_str(), result == 2 ? "too new" : "damaged");
        return 1;
    }
    world.reset(ResetNewAttempt);
    world.setState(3);
    for (long tick = 1; tick <= ticks; ++tick) {
        world.tick();
        if (tick % 60 == 0) {
            int32_t bodies = 0;
            const uint64_t hash = tools::stateHash(world.m_physicsWorld, bodies);
            std::printf("%6ld %016llx %d\n", tick, static_cast<unsigned long long>(hash), bodies);
        }
    }
    return 0;
}
