// The level reader on arbitrary bytes, chunked (compressed or not) or in the older three-letter
// format, through the level container: first in validate-only mode, then a full load into a
// headless world with the classes the launch registers installed (the level logic's triggers,
// events, filters and value sources and the scenery among them), the tools' sample block as the
// obstacle, stand-in avatars, and a stand-in for the object types whose classes do not exist yet, so
// that both readers get past their object lists. Whatever the bytes, the read stays inside them and
// ends; a level that was read can be saved, started (reset) and run for two seconds of play, and the
// world can be cleared and destroyed.
#include "game/elements/markers/EndPoint.h"
#include "game/objects/base/ByteBuffer.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/GameRegistration.h"
#include "platform/Clock.h"
#include "tools/common/SampleBlock.h"
#include "tools/common/StandInAvatar.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// An object of a type whose class is not linked here: its record is one int32.
class StandIn : public q::GameObject {
public:
    StandIn(int32_t type, int32_t kind) : m_type(type), m_kind(kind) {}
    int32_t typeId() const override { return m_type; }
    int32_t kind() const override { return m_kind; }
    int32_t writeRecord(ByteBuffer& buffer, const q::SaveMap&) const override {
        buffer.appendInt(m_value);
        return 0;
    }
    int32_t readRecord(int32_t, ByteBuffer& buffer, const q::ObjectTable&, const q::ObjectSet&) override {
        m_value = buffer.readInt();
        return buffer.failed() ? 1 : 0;
    }

private:
    int32_t m_type;
    int32_t m_kind;
    int32_t m_value = 0;
};

void installClasses() {
    q::registerGameLibraries();
    for (int32_t type : {1, 19, 22, 23, 25, 26, 27}) {
        q::registerObjectCreator(type, [type](int32_t kind) { return new StandIn(type, kind); });
    }
    tools::registerSampleBlock();
    World::setAvatarMaker([](Player&) { return new tools::StandInAvatar(); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = (installClasses(), true);
    (void)installed;
    // A heap copy of exactly the input, so that AddressSanitizer sees a read past it.
    std::unique_ptr<uint8_t[]> content(new uint8_t[size ? size : 1]);
    std::copy(data, data + size, content.get());
    NullWorldRenderer renderer;
    platform::FakeClock clock;
    World world(nullptr, &renderer, nullptr);
    world.setStepClock(&clock);
    ByteBuffer validate(content.get(), size);
    world.m_level->load(validate, true);
    ByteBuffer bytes(content.get(), size);
    if (world.m_level->load(bytes, false) == 0 && world.m_physicsWorld) {
        ByteBuffer saved;
        LevelFile::save(world.m_levelObjects, saved, true);
        world.reset(ResetNewAttempt);
        world.setState(3);
        for (int32_t tick = 0; tick < 120; ++tick) {
            world.update(1.0f / 60.0f);
        }
    }
    world.clearObjects(false);
    return 0;
}
