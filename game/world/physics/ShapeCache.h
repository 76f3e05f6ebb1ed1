#pragma once

#include "engine/core/math/Point.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One fixture of a named body: a ready-made Box2D fixture definition that owns its shape.
struct FixtureDefinition {
    b2FixtureDef fixture;
    std::unique_ptr<b2Shape> shape;
    int32_t id = 0;
};

// The fixtures of one named body, in file order, and where the sprite sits on it (fractions of the
// sprite's size).
struct BodyDefinition {
    std::vector<FixtureDefinition> fixtures;
    engine::Point anchorPoint;
};

// The collision shapes of every physics object, by name, read once at start-up from body
// definition property lists. Every body is stored twice: as defined, and mirrored left to right
// under its key with "-flipX" appended. Shapes are in metres. Game thread only.
//
// A key that was never loaded gives no fixtures, a zero anchor, no first fixture and an empty
// circle, and says so in the log once per call.
class ShapeCache {
public:
    static ShapeCache& instance();

    void clear();
    // Empties the cache and loads the game's seven body lists (the shared ones and one per time of
    // day, under its prefix). False when one of them gives no dictionary; the others are loaded.
    bool loadGameBodyLists();
    // Adds the bodies of one file under prefix + body name; a key defined again replaces the
    // earlier definition. False when the file gives no dictionary.
    bool loadBodies(const std::string& file, const std::string& prefix);
    void attachFixtures(b2Body* body, const std::string& name, bool mirrored, float scale) const;
    // The key's shapes (mirrored when asked) moved by (dx, dy) metres.
    void attachFixturesOffset(b2Body* body, const std::string& name, float scale, float dx, float dy,
                              bool mirrored = false) const;
    engine::Point anchorPoint(const std::string& name, bool mirrored) const;
    const b2FixtureDef* firstFixtureDef(const std::string& name, bool mirrored) const;
    // Centre and radius enclosing the key's shapes times scale (Ritter's estimate).
    void boundingCircle(const std::string& name, bool mirrored, float scale, b2Vec2& centre,
                        float& radius) const;

    const BodyDefinition* find(std::string_view key) const;

    // How many look-ups so far found no body (each is logged as well).
    uint64_t missingLookups() const { return m_missingLookups; }

private:
    const BodyDefinition* lookUp(const std::string& name, bool mirrored) const;

    std::map<std::string, std::unique_ptr<BodyDefinition>, std::less<>> m_bodies;
    float m_pointsPerMetre = 32.0f;
    mutable uint64_t m_missingLookups = 0;
};

// Ritter's estimate of a circle enclosing the points; centre (0, 0) and radius 0 for none.
void boundingCircleOfPoints(const std::vector<b2Vec2>& points, b2Vec2& centre, float& radius);
