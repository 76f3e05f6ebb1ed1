// The reader of the older level format: a format byte, then chunks of a three-letter tag, a
// version character and an int32 length. The OBJ chunk creates the objects; the per-type chunks
// then fill them (or, in their early versions, create objects of their own) in a fixed order.
#include "engine/core/base/EngineLog.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/JointRegistry.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/DefinitionLookups.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

using q::GameObject;
using q::ObjectType::Item;

namespace {

constexpr int32_t kDamaged = 1;
constexpr int32_t kTooNew = 2;

// Replaces the first `from` of the list by `to`; the position, or -1.
std::ptrdiff_t replaceFirst(ObjectList& list, GameObject* from, GameObject* to) {
    auto it = std::find(list.begin(), list.end(), from);
    if (it == list.end()) {
        return -1;
    }
    *it = to;
    return std::distance(list.begin(), it);
}

// The objects of a world list in the created set read their records, in list order; the first
// failure ends the chunk. The result is not passed on: the chunk's length check decides.
void readListRecords(const ObjectList& list, int32_t version, ByteBuffer& buffer,
                     const q::ObjectTable& objects, const q::ObjectSet& created) {
    const ObjectList snapshot = list;
    for (GameObject* object : snapshot) {
        if (created.count(object) && object->readRecord(version, buffer, objects, created) != 0) {
            return;
        }
    }
}

// The (type, kind) the current factory makes for an OBJ entry, or false when the version does not
// have it. `kind` holds the kind byte read (0 for the types without one).
bool legacyPair(int32_t version, int32_t type, int32_t& kind) {
    switch (type) {
    case q::ObjectType::Item:
        return version < 2 ? (kind = 0, true) : kind <= 11;
    case q::ObjectType::Obstacle:
    case q::ObjectType::Edge:
    case q::ObjectType::Background:
    case q::ObjectType::ParticleEffect:
    case q::ObjectType::Checkpoint:
    case q::ObjectType::EndPoint:
    case q::ObjectType::LevelBorderMarker:
    case q::ObjectType::BlackFiller:
    case q::ObjectType::Eyes:
        return true;
    case q::ObjectType::Trigger:
        return kind <= (version == 0 ? 0 : version == 1 ? 1 : 4);
    case q::ObjectType::Event:
        if (version == 2 && kind == 10) {
            kind = 2; // an enabler in these files
            return true;
        }
        return kind <= (version == 0 ? 0 : version == 1 ? 1 : 8);
    case q::ObjectType::ValueSource:
        return kind <= (version == 0 ? 0 : version == 1 ? 2 : 9);
    case q::ObjectType::Joint:
        return version == 2 && kind <= 3;
    case q::ObjectType::Filter:
        return version == 2 && kind <= 2;
    default:
        return version == 2 && type >= q::ObjectType::Portal && type <= q::ObjectType::Laser;
    }
}

bool hasKindByte(int32_t version, int32_t type) {
    switch (type) {
    case q::ObjectType::Item:
    case q::ObjectType::Joint:
    case q::ObjectType::Filter:
        return version == 2;
    case q::ObjectType::Trigger:
    case q::ObjectType::Event:
    case q::ObjectType::ValueSource:
        return true;
    default:
        return false;
    }
}

// Creates objects of one type from their records, each added to the world but not to the object
// table: `count` of them, or an int16 count read first when count < 0.
int32_t createFromRecords(World& world, int32_t type, int32_t version, ByteBuffer& buffer,
                          const q::ObjectTable& objects, const q::ObjectSet& created, int32_t count = -1) {
    if (count < 0) {
        count = buffer.readShort();
    }
    for (int32_t i = 0; i < count && !buffer.failed(); ++i) {
        GameObject* object = q::objectFactoryCreate(&world, type, 0);
        if (!object) {
            return kDamaged;
        }
        if (type == q::ObjectType::LevelBorderMarker) {
            object->setZOrder(100);
        }
        if (int32_t result = object->readRecord(version, buffer, objects, created)) {
            delete object;
            return result;
        }
        world.addObject(object, true, true);
    }
    return buffer.failed() ? kDamaged : 0;
}

// Backgrounds and particle effects of the early versions, by parallax layer: per layer an int16
// that is not used and an int16 count. Each object is in the world while it reads its record.
int32_t createLayered(World& world, int32_t type, int32_t version, ByteBuffer& buffer,
                      const q::ObjectTable& objects, const q::ObjectSet& created) {
    const int32_t layers = buffer.readByte();
    for (int32_t layer = 0; layer < layers && !buffer.failed(); ++layer) {
        buffer.readShort();
        const int32_t count = buffer.readShort();
        for (int32_t i = 0; i < count && !buffer.failed(); ++i) {
            GameObject* object = q::objectFactoryCreate(&world, type, 0);
            if (!object) {
                return kDamaged;
            }
            world.addObject(object, true, true);
            if (int32_t result = object->readRecord(version, buffer, objects, created)) {
                world.removeObject(object, true);
                return result;
            }
        }
    }
    return buffer.failed() ? kDamaged : 0;
}

} // namespace

int32_t LevelContainer::legacyVersion(uint8_t character) {
    if (character <= '9') {
        return character - 48;
    }
    if (character > 'Z') {
        return character - 61;
    }
    return character - 55;
}

int32_t LevelContainer::loadLegacy(ByteBuffer& bytes, bool validateOnly) {
    bytes.setCursor(0);
    if (!validateOnly) {
        if (!world) {
            return kDamaged;
        }
        world->prepareForLevelLoad();
    }
    const int32_t format = bytes.readByte();
    if (format > 1) {
        return kTooNew;
    }
    if (format == 0 && !validateOnly) {
        loadTheme(world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::Dawn);
    }
    q::ObjectTable objects;
    q::ObjectSet created;
    while (true) {
        if (bytes.remaining() < 4) {
            return kDamaged; // a file ends with END0
        }
        char tag[5] = {};
        for (int32_t i = 0; i < 4; ++i) {
            tag[i] = static_cast<char>(bytes.readByte());
        }
        if (bytes.remaining() < 4) {
            return kDamaged;
        }
        const int32_t length = bytes.readInt();
        if (std::strcmp(tag, "END0") == 0) {
            if (!validateOnly) {
                LevelFile::afterLoad(*world);
            }
            return 0;
        }
        // Every length is checked, in both modes: a negative one would move the cursor back.
        if (length < 0 || static_cast<size_t>(length) > bytes.remaining()) {
            return kDamaged;
        }
        const int32_t start = bytes.cursor();
        const int32_t end = start + length;
        const int32_t version = legacyVersion(static_cast<uint8_t>(tag[3]));
        tag[3] = '\0';
        int32_t result = 0;
        if (validateOnly) {
            static const char* const known[] = {"OBJ", "OBS", "EDG", "ITE", "EPO", "BOR", "CHE", "BLA",
                                                "BAC", "EMI", "EYE", "SET", "JOI", "OGR", "SIG", "KEY",
                                                "POR", "TON", "MAG", "BLO", "LAS", "OEM", "GRA", "TIM"};
            const bool recognised = std::any_of(std::begin(known), std::end(known), [&](const char* name) {
                return std::strcmp(name, tag) == 0;
            });
            result = recognised ? 0 : -1;
            bytes.setCursor(end);
        } else {
            result = readLegacyChunk(tag, version, bytes, end, objects, created);
        }
        if (result < 0) {
            const bool letters =
                std::all_of(tag, tag + 3, [](char c) { return std::isalpha(uint8_t(c)) != 0; });
            return letters ? kTooNew : kDamaged;
        }
        if (result != 0) {
            return result;
        }
        if (bytes.failed() || bytes.cursor() != end) {
            bytes.setCursor(end);
            return kDamaged;
        }
    }
}

// One chunk's payload: 0 read, an error result, or -1 for a tag this reader does not know.
int32_t LevelContainer::readLegacyChunk(const char* tag, int32_t version, ByteBuffer& buffer, int32_t end,
                                        q::ObjectTable& objects, q::ObjectSet& created) {
    World& w = *world;
    const auto is = [tag](const char* name) { return std::strcmp(tag, name) == 0; };
    if (is("OBJ")) {
        return readLegacyObjects(version, buffer, objects, created);
    }
    if (is("ITE")) {
        return readLegacyItems(version, buffer, objects, created);
    }
    if (is("SET")) {
        return readLegacySettings(version, buffer);
    }
    if (is("OBS")) {
        if (version <= 4) {
            return createFromRecords(w, q::ObjectType::Obstacle, version, buffer, objects, created);
        }
        readListRecords(w.m_obstacles, version, buffer, objects, created);
        return 0;
    }
    if (is("EDG")) {
        if (version == 0) {
            // Nothing is read: both rows are generated, listed in the level, with the world's
            // generator as it stands.
            buffer.setCursor(end);
            generateEdgeRows(false, true);
            return 0;
        }
        if (version == 1) {
            return createFromRecords(w, q::ObjectType::Edge, version, buffer, {}, {});
        }
        const ObjectList edges = w.m_edges;
        for (GameObject* edge : edges) {
            if (int32_t result = edge->readRecord(version, buffer, {}, {})) {
                return result;
            }
        }
        return 0;
    }
    if (is("EPO")) {
        if (version == 0) {
            return createFromRecords(w, q::ObjectType::EndPoint, 0, buffer, objects, created, 1);
        }
        return w.checkpoints().endPoint()
                   ? w.checkpoints().endPoint()->readRecord(version, buffer, objects, created)
                   : kDamaged;
    }
    if (is("BOR")) {
        if (version == 0) {
            return createFromRecords(w, q::ObjectType::LevelBorderMarker, 0, buffer, objects, created, 2);
        }
        if (!w.checkpoints().borderLeft() || !w.checkpoints().borderRight()) {
            return kDamaged;
        }
        if (int32_t result = w.checkpoints().borderLeft()->readRecord(version, buffer, objects, created)) {
            return result;
        }
        return w.checkpoints().borderRight()->readRecord(version, buffer, objects, created);
    }
    if (is("CHE")) {
        if (version <= 1) {
            return createFromRecords(w, q::ObjectType::Checkpoint, version, buffer, objects, created);
        }
        readListRecords(w.checkpoints().list(), version, buffer, objects, created);
        return 0;
    }
    if (is("BLA")) {
        if (version == 0) {
            return createFromRecords(w, q::ObjectType::BlackFiller, 0, buffer, objects, created);
        }
        readListRecords(w.m_blackFillers, version, buffer, objects, created);
        return 0;
    }
    if (is("BAC")) {
        if (version == 0) {
            return 0; // an empty payload
        }
        if (version <= 4) {
            return createLayered(w, q::ObjectType::Background, version, buffer, {}, {});
        }
        readListRecords(w.m_backgrounds, version, buffer, objects, created);
        return 0;
    }
    if (is("EMI")) {
        if (version == 0) {
            return createLayered(w, q::ObjectType::ParticleEffect, 0, buffer, objects, created);
        }
        readListRecords(w.m_particleEffects, version, buffer, objects, created);
        return 0;
    }
    if (is("JOI")) {
        w.m_joints->readChunk(version, buffer, objects, created);
        return 0;
    }
    if (is("OGR")) {
        w.m_groups->readChunk(version, buffer, objects, created);
        return 0;
    }
    if (is("SIG")) {
        // Without the level logic installed the payload is passed over.
        if (!w.m_logic) {
            buffer.setCursor(end);
            return 0;
        }
        return w.m_logic->readChunk(version, buffer, objects, created);
    }
    static const struct {
        const char* tag;
        ObjectList (*list)(World&);
    } lists[] = {
        {"EYE", [](World& x) { return x.m_eyes; }},
        {"KEY", [](World& x) { return x.m_keyframeCameras.all; }},
        {"POR", [](World& x) { return x.m_portals.all; }},
        {"TON", [](World& x) { return x.m_toners; }},
        {"MAG", [](World& x) { return x.m_magnets.all; }},
        {"BLO", [](World& x) { return x.m_blowVacuums.all; }},
        {"LAS", [](World& x) { return x.m_lasers.all; }},
        {"OEM", [](World& x) { return x.m_objectEmitters.all; }},
        {"GRA", [](World& x) { return x.m_gravityChangers.all; }},
        {"TIM", [](World& x) { return x.m_timeScapes.all; }},
    };
    for (const auto& entry : lists) {
        if (is(entry.tag)) {
            readListRecords(entry.list(w), version, buffer, objects, created);
            if (is("GRA")) {
                // The index of the start changer; the world keeps no start changer yet.
                const int16_t start = buffer.readShort();
                if (start >= 0 && static_cast<size_t>(start) >= objects.size()) {
                    return kDamaged;
                }
            }
            return 0;
        }
    }
    return -1;
}

int32_t LevelContainer::readLegacyObjects(int32_t version, ByteBuffer& buffer, q::ObjectTable& objects,
                                          q::ObjectSet& created) {
    if (version > 2) {
        return kDamaged;
    }
    const bool night = world->levelInfo() && world->levelInfo()->timeOfDay() == TimeOfDay::Night;
    const int32_t count = buffer.readShort();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t type = buffer.readByte();
        int32_t kind = hasKindByte(version, type) ? buffer.readByte() : 0;
        // The layer byte follows the entry; it is applied before the object is filed in the world,
        // so that the object sits in its own layer's list.
        int32_t layer = version >= 1 ? buffer.readByte() : 0;
        if (buffer.failed() || !legacyPair(version, type, kind)) {
            return kDamaged;
        }
        GameObject* object = q::objectFactoryCreate(world, type, kind);
        if (!object) {
            return kDamaged;
        }
        if (version == 2 && night && layer == 3) {
            layer = 4;
        }
        if (version >= 1) {
            object->setLayer(layer, false);
        }
        world->addObject(object, true, true);
        objects.push_back(object);
        created.insert(object);
    }
    return 0;
}

int32_t LevelContainer::readLegacyItems(int32_t version, ByteBuffer& buffer, q::ObjectTable& objects,
                                        q::ObjectSet& created) {
    World& w = *world;
    if (version >= 2) {
        readListRecords(w.m_items, version, buffer, objects, created);
        return 0;
    }
    if (version == 0) {
        const int32_t count = buffer.readShort();
        for (int32_t i = 0; i < count && !buffer.failed(); ++i) {
            const int32_t kind = buffer.readInt();
            GameObject* item = kind >= 0 && kind <= 11 ? q::objectFactoryCreate(&w, Item, kind) : nullptr;
            if (!item) {
                return kDamaged;
            }
            if (int32_t result = item->readRecord(0, buffer, objects, created)) {
                delete item;
                return result;
            }
            w.addObject(item, true, true);
        }
        return buffer.failed() ? kDamaged : 0;
    }
    // Version 1: the object list made every item a heavy one; each is replaced, in its places, by
    // an item of the kind stored here, which then reads its record.
    const ObjectList items = w.m_items;
    for (GameObject* old : items) {
        if (!created.count(old)) {
            continue;
        }
        const int32_t kind = buffer.readInt();
        GameObject* item =
            kind >= 0 && kind <= 11 && !buffer.failed() ? q::objectFactoryCreate(&w, Item, kind) : nullptr;
        if (!item) {
            return kDamaged;
        }
        const int32_t layer = old->layer();
        item->setLayer(layer, false);
        created.erase(old);
        replaceFirst(w.m_items, old, item);
        replaceFirst(w.m_allObjects, old, item);
        replaceFirst(w.m_layers[layer].objects, old, item);
        const std::ptrdiff_t levelIndex = replaceFirst(w.m_levelObjects, old, item);
        w.m_levelObjectIndex.erase(old);
        if (levelIndex >= 0) {
            w.m_levelObjectIndex[item] = static_cast<int32_t>(levelIndex);
        }
        std::replace(objects.begin(), objects.end(), old, item);
        created.insert(item);
        delete old;
        if (int32_t result = item->readRecord(1, buffer, objects, created)) {
            return result;
        }
    }
    return 0;
}

int32_t LevelContainer::readLegacySettings(int32_t version, ByteBuffer& buffer) {
    World& w = *world;
    w.m_runLogicInEditor = false;
    if (version > 7) {
        return kDamaged;
    }
    LevelInfo fallback;
    LevelInfo& info = w.levelInfo() ? *w.levelInfo() : fallback;
    info.setAvatarLook(0);
    if (version == 0) {
        return 0;
    }
    const int32_t modeCap = version == 7 ? 2 : 1;
    info.setMode(gameModeFrom(std::min<int32_t>(buffer.readByte(), modeCap)));
    info.setTimeOfDay(timeOfDayFrom(buffer.readByte()));
    if (version >= 5) {
        info.setAvatarLook(buffer.readByte());
    }
    if (version >= 6) {
        w.m_runLogicInEditor = buffer.readByte() != 0;
    }
    if (version == 7) {
        int32_t tip = buffer.readByte();
        validateTipId(tip);
        info.setTipId(tip);
        info.setSettingsFlag(buffer.readByte() != 0);
    }
    if (version >= 3) {
        // A refused length (0x40000 or more) leaves the present name.
        std::string name = m_name;
        buffer.readString(name);
        setName(name);
        info.setMissions(LevelInfo::kDefaultMissions);
    }
    if (version >= 4) {
        LevelInfo::Missions missions{};
        for (int32_t& setting : missions) {
            setting = buffer.readInt();
        }
        info.setMissions(missions);
    }
    if (buffer.failed()) {
        return kDamaged;
    }
    if (version >= 2) {
        loadTheme(info.timeOfDay());
    }
    return 0;
}
