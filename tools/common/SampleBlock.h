/*
 * Gives the tools a rectangular obstacle that can be created, saved and loaded like the game's own
 * objects. registerSampleBlock() has to run before the factory is asked for an obstacle.
 * readRecord() or the caller then sets the half sizes and the armed flag, and createBody() builds
 * the Box2D shape from them, so a size changed later does not reach the body. Contacts go to the
 * charge only while the block is armed and not yet marked as exploded; reset() clears that mark.
 */
#pragma once
// A box for the tools' sample levels until the obstacle class exists: static or dynamic (the
// object's flag) and optionally explosive (set off by a hard enough contact). level-make writes it
// and qsim reads it; both install it with registerSampleBlock().
#include "engine/core/base/EngineLog.h"
#include "game/objects/components/ObjectComponents.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectHost.h"
#include "game/objects/core/PolygonCheck.h"
#include "game/world/physics/ContactListener.h"
#include "services/bytes/ByteBuffer.h"

#include <cmath>

namespace tools {

class SampleBlock : public q::GameObject, public q::ComponentOwner {
public:
    float halfWidth = 0.5f;
    float halfHeight = 0.5f;
    bool armed = false; // explosive
    q::ComponentExplosive charge;

    int32_t typeId() const override { return q::ObjectType::Obstacle; }
    void createBody(const q::Position& p, float angle) override {
        b2BodyDef def;
        def.type = isDynamic() ? b2_dynamicBody : b2_staticBody;
        def.position = b2Vec2(p.x, p.y);
        def.angle = angle;
        // The class has two bases, so the pointer is converted to GameObject before it becomes an
        // integer: code that casts the user data back to GameObject needs exactly that address.
        def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<q::GameObject*>(this));
        m_body = q::ObjectHost::current()->physicsWorld()->CreateBody(&def);
        const b2Vec2 corners[4] = {b2Vec2(-halfWidth, -halfHeight), b2Vec2(halfWidth, -halfHeight),
                                   b2Vec2(halfWidth, halfHeight), b2Vec2(-halfWidth, halfHeight)};
        // Half sizes can come straight from a file, so the corners are checked before Box2D sees
        // them. With a half width of 0 all four corners lie on one line; the body then exists
        // without a fixture.
        if (q::isUsablePolygon(corners, 4)) {
            b2PolygonShape box;
            box.SetAsBox(halfWidth, halfHeight);
            m_body->CreateFixture(&box, 1.0f);
        } else {
            engine::engineLog("SampleBlock: a box of %g x %g m has no area; its shape is left out",
                              static_cast<double>(2.0f * halfWidth), static_cast<double>(2.0f * halfHeight));
        }
        computeBoundingRadius();
    }
    void reset() override {
        q::GameObject::reset();
        m_exploded = false;
        charge.reset(this);
    }
    void handleContact(q::GameObject* other, void* record) override {
        if (armed && !m_exploded) {
            charge.handleContact(this, other, static_cast<ContactRecord*>(record)->peakImpulsePerSecond());
        }
    }
    int32_t writeRecord(ByteBuffer& buffer, const q::SaveMap&) const override {
        buffer.appendFloat(halfWidth);
        buffer.appendFloat(halfHeight);
        buffer.appendByte(armed ? 1 : 0);
        if (armed) {
            charge.writeRecord(buffer);
        }
        return 0;
    }
    // Reads the fields in exactly the order writeRecord() appends them; a field added to one must
    // be added to the other. Returns 0 on success and 1 on failure.
    int32_t readRecord(int32_t, ByteBuffer& buffer, const q::ObjectTable&, const q::ObjectSet&) override {
        halfWidth = buffer.readFloat();
        halfHeight = buffer.readFloat();
        if (!std::isfinite(halfWidth) || !std::isfinite(halfHeight)) {
            return 1;
        }
        armed = buffer.readByte() != 0;
        if (armed) {
            // The charge's record starts with its own version.
            charge.readRecord(buffer.readInt(), buffer);
        }
        return buffer.failed() ? 1 : 0;
    }

    int32_t definitionId() const override { return 0; }
    bool exploded() const override { return m_exploded; }
    void setExploded(bool value) override { m_exploded = value; }
    float health() const override { return 1.0f; }
    void setHealth(float) override {}
    void breakApart(int32_t) override {}
    // An unarmed block answers null although the charge member exists, so callers must test the
    // pointer.
    q::ComponentExplosive* explosive() override { return armed ? &charge : nullptr; }
    q::ComponentBreakable* breakable() override { return nullptr; }

private:
    bool m_exploded = false;
};

inline void registerSampleBlock() {
    q::registerObjectCreator(q::ObjectType::Obstacle, [](World*, int32_t) { return new SampleBlock(); });
}

} // namespace tools
