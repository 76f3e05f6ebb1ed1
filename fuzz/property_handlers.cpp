// The editable properties' four handler tables on arbitrary calls, as a damaged or hostile level
// and the editor can make them: a world holding one object of every class (the property tests'
// level, else the physics sample level) and objects of the classes with their own rows (obstacles
// with a turret anchor, button and area triggers, portals, a curve value source) takes records of (operation,
// object, property id, value bits, picked object): widgets made and dropped, values applied, links added and
// cleared, picks and deleted lines. Then the world plays a second; whatever the values, nothing reaches Box2D
// that it cannot step.
#include "FuzzGameData.h"

#include "game/elements/lasers/Portal.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/TriggerArea.h"
#include "game/logic/TriggerButton.h"
#include "game/logic/ValueSourceCurve.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/objects/obstacles/ObstacleDefinition.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/PropertyBindings.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> sSampleLevel;

template <typename T> T* placed(World& world, T* object, float x, float y) {
    object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
    world.addObject(object, true, true);
    if (!object->body()) {
        object->createBody(q::Position{x, y, 0.0f}, 0.0f);
    }
    return object;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    loadSampleDefinitions();
#ifdef QUILLOW_EVERY_CLASS_LEVEL
    std::ifstream every(QUILLOW_EVERY_CLASS_LEVEL, std::ios::binary);
    sSampleLevel.assign(std::istreambuf_iterator<char>(every), std::istreambuf_iterator<char>());
#endif
#ifdef QUILLOW_SAMPLE_DATA
    if (sSampleLevel.empty()) {
        std::ifstream in(std::string(QUILLOW_SAMPLE_DATA) + "/levels/level900.dat", std::ios::binary);
        sSampleLevel.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NullWorldRenderer renderer;
    platform::FakeClock clock;
    World world(nullptr, &renderer, nullptr);
    world.setStepClock(&clock);
    world.m_editor = size > 0 && (data[0] & 1) != 0;
    if (!sSampleLevel.empty()) {
        ByteBuffer level(sSampleLevel.data(), sSampleLevel.size());
        world.m_level->load(level, false);
    }
    if (world.m_physicsWorld) {
        auto* turret =
            placed(world, new q::Obstacle(World::instance(), 1, q::Position{12.0f, 1.0f, 0.0f}), 12.0f, 1.0f);
        turret->setFlag(q::ObstacleFlag::AngularMotor, true);
        turret->rebuildBody();
        placed(world, new q::SignalSystem::TriggerArea(), 20.0f, 2.0f);
        placed(world, new q::SignalSystem::TriggerButton(), 24.0f, 0.5f);
        placed(world, new q::Portal(World::instance()), 28.0f, 3.0f);
        placed(world, new q::SignalSystem::ValueSourceCurve(), 30.0f, 5.0f);
    }
    const std::vector<q::GameObject*> objects(world.m_levelObjects.begin(), world.m_levelObjects.end());
    auto objectAt = [&objects](uint8_t index) -> q::GameObject* {
        return objects.empty() || index == 255 ? nullptr : objects[index % objects.size()];
    };
    // Records of 9 bytes: operation, object, property id (2), value bits (4), picked object.
    constexpr size_t kRecord = 9;
    for (size_t at = 1; at + kRecord <= size && at < 1 + 400 * kRecord; at += kRecord) {
        const uint8_t* r = data + at;
        q::GameObject* member = objectAt(r[1]);
        const int32_t id = static_cast<int32_t>(r[2] | (r[3] << 8)) % 420;
        float value = 0.0f;
        std::memcpy(&value, r + 4, sizeof(value));
        q::GameObject* picked = objectAt(r[8]);
        const std::vector<q::GameObject*> members =
            member ? std::vector<q::GameObject*>{member} : std::vector<q::GameObject*>{};
        q::ObjectGroup group;
        if (member) {
            group.addObject(member);
        }
        switch (r[0] % 7) {
        case 0:
            q::createPropertyWidget(members, id);
            break;
        case 1:
            q::applyPropertyValue(members, id, value);
            break;
        case 2:
            q::applyPropertyToGroup(group, id, value);
            break;
        case 3:
            q::addPropertyPickToGroup(group, id, picked);
            break;
        case 4:
            q::clearPropertyPickFromGroup(group, id, picked);
            break;
        case 5:
            q::pickPropertyTarget(group, id, picked);
            break;
        default:
            q::deletePropertyLine(member, id, picked);
            break;
        }
    }
    if (world.m_physicsWorld && !world.m_levelObjects.empty()) {
        playSeededTicks(world, data, size, 60);
    }
    world.clearObjects(false);
    return 0;
}
