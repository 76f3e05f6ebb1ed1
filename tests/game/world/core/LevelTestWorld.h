/*
 * Gives level tests a small world without drawing, in which objects can be placed, saved to bytes
 * and read back. The fixture registers a creator for each object type it needs and then makes the
 * world; readers get their objects from those creators. ValueObject and TestJoint keep their
 * records to a few integers, so a test can tell by a value which object came through a save. The
 * creators are shared by the whole program, so they are cleared after each test, once the world is
 * gone.
 */
#pragma once

#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/Joint.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/bytes/ByteBuffer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

// A level object with a record of one int32 (for the chunks whose classes come later).
class ValueObject : public q::GameObject {
public:
    ValueObject(int32_t type, int32_t value = 0) : m_type(type), value(value) {}
    int32_t typeId() const override { return m_type; }
    int32_t writeRecord(ByteBuffer& buffer, const q::SaveMap&) const override {
        buffer.appendInt(value);
        return 0;
    }
    int32_t readRecord(int32_t, ByteBuffer& buffer, const q::ObjectTable&, const q::ObjectSet&) override {
        value = buffer.readInt();
        // The counter is shared by all ValueObjects and is not set back between tests, so only the
        // order of two readOrder values means something. An object that was not read keeps -1.
        readOrder = s_reads++;
        return 0;
    }
    // Takes the body as a class's createBody would.
    void adopt(b2Body* body) {
        m_body = body;
        // The body's user data leads from the physics body back to its object. The radius is
        // computed last, when m_body is already set.
        body->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
        computeBoundingRadius();
    }
    int32_t m_type;
    int32_t value;
    int32_t readOrder = -1;
    static inline int32_t s_reads = 0;
};

// A joint whose record is its two object indices and a value.
class TestJoint : public q::Joint {
public:
    int32_t writeRecord(ByteBuffer& buffer, const q::SaveMap& saveMap) const override {
        // Each end is written as an int16 index from the save map, or -1 when the map does not
        // hold it. With the value the record takes 2 + 2 + 4 = 8 bytes.
        for (const q::GameObject* object : {objectA(), objectB()}) {
            auto it = saveMap.find(object);
            buffer.appendShort(static_cast<int16_t>(it == saveMap.end() ? -1 : it->second));
        }
        buffer.appendInt(value);
        return 0;
    }
    int32_t readRecord(int32_t, ByteBuffer& buffer, const q::ObjectTable& objects,
                       const q::ObjectSet&) override {
        for (int32_t side = 0; side < 2; ++side) {
            const int16_t index = buffer.readShort();
            // An index of -1 or one past the table leaves that side unconnected. The index is
            // consumed either way, so the value behind it is still read from the right place.
            if (index >= 0 && static_cast<size_t>(index) < objects.size()) {
                setConnectedObject(side, objects[static_cast<size_t>(index)]);
            }
        }
        value = buffer.readInt();
        return 0;
    }
    int32_t value = 0;
};

// A headless world with the marker classes and stand-ins for keyframe cameras (type 20, whose
// record is one int32), obstacles (type 2, version 30 and up) and joints installed.
class LevelTestWorld : public testing::Test {
protected:
    void SetUp() override {
        q::registerMarkerClasses();
        q::registerObjectCreator(q::ObjectType::KeyframeCamera,
                                 [](World*, int32_t) { return new ValueObject(20); });
        q::registerObjectCreator(q::ObjectType::Obstacle, [](World*, int32_t) { return new ValueObject(2); });
        q::registerObjectCreator(q::ObjectType::Joint, [](World*, int32_t) { return new TestJoint(); });
        q::registerObjectCreator(q::ObjectType::Avatar, [](World*, int32_t) { return new ValueObject(0); });
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
    }
    void TearDown() override {
        // The world goes first, while the creators are still registered.
        world.reset();
        q::clearObjectCreators();
    }

    template <typename T> T* add(T* object, float x, float y) {
        // The object is placed before the world takes it in. The pointer comes back with its own
        // type, so that a caller can set fields such as role on it.
        object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(object, true, true);
        return object;
    }

    // The level of tests/fixtures/levels/make-minimal-level.py.
    void buildMinimalLevel() {
        // The markers are given World::instance(), so the fixture's world must exist by now. The
        // level consists of five objects between x = 0 and x = 160.
        add(new q::LevelBorderMarker(World::instance()), 0.0f, 5.0f);
        auto* start = add(new q::Checkpoint(World::instance()), 5.0f, 2.0f);
        start->role = q::Checkpoint::Start;
        start->spawnX = 5.0f;
        start->spawnY = 1.25f;
        add(new q::Checkpoint(World::instance()), 150.0f, 2.0f)->role = q::Checkpoint::End;
        add(new q::EndPoint(World::instance()), 150.0f, 5.0f);
        add(new q::LevelBorderMarker(World::instance()), 160.0f, 5.0f);
    }

    ByteBuffer save(bool compress) {
        ByteBuffer buffer;
        // EXPECT_EQ and not ASSERT_EQ, because the latter cannot be used in a function that
        // returns a value.
        EXPECT_EQ(LevelFile::save(*world, world->m_levelObjects, buffer, compress), 0);
        return buffer;
    }

    static std::string bytesOf(const ByteBuffer& buffer) {
        return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
    }

    static ByteBuffer fromBytes(const std::string& bytes) {
        return ByteBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

    static std::string readFixture(const std::string& name) {
        std::ifstream in(std::string(QUILLOW_FIXTURES) + "/levels/" + name, std::ios::binary);
        // A fixture that cannot be opened gives an empty string, so the test notices it only when
        // it uses the bytes.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Declared before the world, which holds a pointer to it: members are destroyed in reverse
    // order, so the renderer outlives the world.
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
};
