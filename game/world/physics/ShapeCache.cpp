/*
 * Reads collision bodies from plist files into Box2D fixture definitions in metres and puts their
 * fixtures on physics bodies by name. Loading stores each body twice, as drawn and mirrored in x
 * under a suffixed key, so mirroring costs nothing when a body is made. Attaching, anchor points,
 * first fixtures and bounding circles go through one lookup, which counts and logs names it does
 * not find. Scale and offset are applied at attach time to copies, so the stored shapes stay as
 * loaded. Lists must be loaded before lookups, and clearing them ends the life of every definition
 * handed out.
 */
#include "game/world/physics/ShapeCache.h"

#include "engine/core/base/EngineLog.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/core/math/BoundingCircle.h"
#include "engine/core/math/GeometryText.h"
#include "game/objects/core/PolygonCheck.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>

using engine::Array;
using engine::Dictionary;
using engine::Object;
using engine::String;

namespace {

// The key of a body's mirrored shapes: its name followed by this.
constexpr const char* kMirroredSuffix = "-flipX";

// Null for a missing dictionary, a missing key or a value that is not a string, so the readers
// below can be chained without checks.
const String* textOf(const Dictionary* dictionary, const char* key) {
    return dictionary ? dynamic_cast<const String*>(dictionary->objectForKey(key)) : nullptr;
}

// A missing entry reads as 0, so callers cannot tell it from a written 0.
float floatOf(const Dictionary* dictionary, const char* key) {
    const String* text = textOf(dictionary, key);
    return text ? text->toFloat() : 0.0f;
}

int intOf(const Dictionary* dictionary, const char* key) {
    const String* text = textOf(dictionary, key);
    return text ? text->toInt() : 0;
}

// A fixture's density, friction or restitution: one that is no number or below 0 would reach Box2D,
// so the fixture keeps Box2D's default and the file is named in the log.
float materialOf(const Dictionary* fixture, const char* name, float fallback, const std::string& file,
                 const std::string& body) {
    // A missing entry arrives here as 0 and passes: a fixture without friction gets 0, not Box2D's
    // 0.2. Only a negative, infinite or NaN value, such as -1, takes the fallback.
    const float value = floatOf(fixture, name);
    if (std::isfinite(value) && value >= 0.0f) {
        return value;
    }
    engine::engineLog("ShapeCache: %s gives \"%s\" a %s of %g; %g is used", file.c_str(), body.c_str(), name,
                      static_cast<double>(value), static_cast<double>(fallback));
    return fallback;
}

engine::Point pointOf(const Dictionary* dictionary, const char* key) {
    const String* text = textOf(dictionary, key);
    return engine::pointFromString(text ? text->text() : nullptr);
}

// The items of an array, none for a missing one.
struct Items {
    // Borrowed pointers into the array, valid only while it lives unchanged. For a missing array
    // both are null, so a range loop runs zero times.
    Object** first;
    Object** last;
    Object** begin() const { return first; }
    Object** end() const { return last; }
};
Items itemsOf(const Array* array) {
    return array ? Items{array->begin(), array->end()} : Items{nullptr, nullptr};
}

// A radius of 0 passes. The centre is checked too, since an overflowing scale or offset can spoil
// it while the radius stays finite.
bool usableCircle(const b2CircleShape& circle) {
    return std::isfinite(circle.m_p.x) && std::isfinite(circle.m_p.y) && std::isfinite(circle.m_radius) &&
           circle.m_radius >= 0.0f;
}

// The shape times scale, moved by (dx, dy) first, in one of the two shapes given (a body is made
// again during play, when an avatar changes size, so this takes nothing from the heap); null when
// Box2D could not take the result (a scale that squeezes a polygon flat, or one that overflows).
const b2Shape* transformed(const b2Shape& shape, float scale, float dx, float dy, b2CircleShape& circle,
                           b2PolygonShape& polygon) {
    if (shape.GetType() == b2Shape::e_circle) {
        circle = static_cast<const b2CircleShape&>(shape);
        // The offset is in unscaled units because it is added before the multiplication: x = 1
        // with dx = 0.5 and scale 2 gives 3, not 2.5.
        circle.m_p = scale * (circle.m_p + b2Vec2(dx, dy));
        // A negative scale makes a positive radius negative, which the check below refuses.
        circle.m_radius *= scale;
        if (!usableCircle(circle)) {
            return nullptr;
        }
        return &circle;
    }
    // Whatever is not a circle is cast to a polygon, which holds because the loader stores only
    // these two kinds. A new kind would need its own branch here.
    polygon = static_cast<const b2PolygonShape&>(shape);
    b2Vec2 points[b2_maxPolygonVertices];
    for (int32 i = 0; i < polygon.m_count; ++i) {
        points[i] = scale * (polygon.m_vertices[i] + b2Vec2(dx, dy));
    }
    // The check has to come before Set, which expects points that form a valid polygon.
    if (!q::isUsablePolygon(points, polygon.m_count)) {
        return nullptr;
    }
    polygon.Set(points, polygon.m_count);
    return &polygon;
}

// Adds one fixture per stored definition and leaves fixtures already on the body alone, so a
// second call adds to them. The name and mirrored flag serve only the log text.
void attach(b2Body* body, const BodyDefinition* definition, const std::string& name, bool mirrored,
            float scale, float dx, float dy) {
    if (!definition) {
        return;
    }
    for (const FixtureDefinition& fixture : definition->fixtures) {
        // The exact comparison is intended: an unchanged body uses the stored definitions
        // directly, and any other value, however close, takes the path through copies.
        if (scale == 1.0f && dx == 0.0f && dy == 0.0f) {
            body->CreateFixture(&fixture.fixture);
            continue;
        }
        b2CircleShape circle;
        b2PolygonShape polygon;
        const b2Shape* shape = transformed(*fixture.shape, scale, dx, dy, circle, polygon);
        if (!shape) {
            engine::engineLog("ShapeCache: a shape of \"%s%s\" at scale %g is left out", name.c_str(),
                              mirrored ? kMirroredSuffix : "", static_cast<double>(scale));
            // Only this shape is dropped; the others are still attached, so the body may end up
            // with fewer fixtures than its definition has, or none.
            continue;
        }
        // A copy, because the stored definition must go on pointing at its own unscaled shape for
        // the next body.
        b2FixtureDef copy = fixture.fixture;
        copy.shape = shape;
        body->CreateFixture(&copy); // Box2D clones the shape
    }
}

} // namespace

ShapeCache& ShapeCache::instance() {
    static ShapeCache cache;
    return cache;
}

// Destroys the definitions, so pointers from earlier lookups dangle. Fixtures already made keep
// their cloned shapes. The points-per-metre ratio and the count of missing lookups are not reset.
void ShapeCache::clear() {
    m_bodies.clear();
}

bool ShapeCache::loadGameBodyLists() {
    struct BodyList {
        const char* file;
        const char* prefix;
    };
    // Order matters: a later file replaces a body of the same key, and its points are divided by
    // the last ratio read if it has none itself. The prefixes keep equal names apart, so "rock" in
    // the dawn file becomes "dawn-rock".
    static constexpr BodyList kBodyLists[] = {
        {"collisionmodels.plist", ""},
        {"common.plist", ""},
        {"tools.plist", ""},
        {"collisionmodels-dawn.plist", "dawn-"},
        {"collisionmodels-day.plist", "day-"},
        {"collisionmodels-dusk.plist", "dusk-"},
        {"collisionmodels-night.plist", "night-"},
    };
    clear();
    bool all = true;
    // The call stands left of && so that a failed file does not stop the rest from loading.
    for (const BodyList& list : kBodyLists)
        all = loadBodies(list.file, list.prefix) && all;
    return all;
}

// Adds to the bodies already stored. False means only that the file gave no dictionary; one
// without a "bodies" entry still returns true, and unusable shapes are logged and left out.
bool ShapeCache::loadBodies(const std::string& file, const std::string& prefix) {
    Dictionary* root = Dictionary::createWithContentsOfFileNoAutorelease(file);
    if (!root) {
        engine::engineLog("ShapeCache: %s gives no body definitions", file.c_str());
        return false;
    }
    const auto* metadata = dynamic_cast<const Dictionary*>(root->objectForKey("metadata"));
    const float ratio = floatOf(metadata, "ptm_ratio");
    // Must run before the bodies are read, since their coordinates are divided by it. With a ratio
    // of 32, a coordinate of 64 becomes 2 metres.
    if (ratio > 0.0f) {
        m_pointsPerMetre = ratio;
    }
    const auto* bodies = dynamic_cast<const Dictionary*>(root->objectForKey("bodies"));
    if (bodies) {
        for (engine::DictionaryEntry* entry : *bodies) {
            // An entry that is no dictionary still gets a definition, one without fixtures, so
            // later lookups find it and do not count it as missing.
            const auto* body = dynamic_cast<const Dictionary*>(entry->object);
            const std::string key = prefix + entry->textKey;
            std::string lower = key;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // Tested on the lower-cased key with its prefix, so "Avatar" matches as well. It only
            // affects where circles are centred.
            const bool avatar = lower.find("avatar") != std::string::npos;
            // Everything is read again for the twin, so a bad shape or material is logged twice.
            for (bool twin : {true, false}) {
                auto definition = std::make_unique<BodyDefinition>();
                const engine::Point anchor = pointOf(body, "anchorpoint");
                // The anchor is a fraction of the width, so mirroring turns 0.25 into 0.75; y
                // stays.
                definition->anchorPoint = twin ? engine::Point(1.0f - anchor.x, anchor.y) : anchor;
                const auto* fixtures =
                    body ? dynamic_cast<const Array*>(body->objectForKey("fixtures")) : nullptr;
                for (Object* item : itemsOf(fixtures)) {
                    const auto* f = dynamic_cast<const Dictionary*>(item);
                    if (!f) {
                        continue;
                    }
                    b2FixtureDef base;
                    // Missing filter entries become 0 in place of Box2D's own defaults for
                    // category and mask.
                    base.filter.categoryBits = static_cast<uint16>(intOf(f, "filter_categoryBits"));
                    base.filter.maskBits = static_cast<uint16>(intOf(f, "filter_maskBits"));
                    base.filter.groupIndex = static_cast<int16>(intOf(f, "filter_groupIndex"));
                    base.friction = materialOf(f, "friction", base.friction, file, key);
                    base.density = materialOf(f, "density", base.density, file, key);
                    base.restitution = materialOf(f, "restitution", base.restitution, file, key);
                    base.isSensor = intOf(f, "isSensor") != 0;
                    const int32_t id = intOf(f, "id");
                    const String* type = textOf(f, "fixture_type");
                    // A missing or unknown type matches neither branch below and adds no fixture.
                    const std::string kind = type ? type->str() : std::string();
                    // One plist fixture can hold several polygons; each becomes its own definition
                    // with the same material, filter and id.
                    auto add = [&](std::unique_ptr<b2Shape> shape) {
                        FixtureDefinition& fixture = definition->fixtures.emplace_back();
                        fixture.fixture = base;
                        fixture.shape = std::move(shape);
                        // The raw pointer stays good when the vector grows, because the shape
                        // lives on the heap and only its owner is moved.
                        fixture.fixture.shape = fixture.shape.get();
                        fixture.id = id;
                    };
                    if (kind == "POLYGON") {
                        const auto* polygons = dynamic_cast<const Array*>(f->objectForKey("polygons"));
                        for (Object* p : itemsOf(polygons)) {
                            const auto* vertices = dynamic_cast<const Array*>(p);
                            if (!vertices || vertices->count() < 3 ||
                                vertices->count() > b2_maxPolygonVertices) {
                                engine::engineLog("ShapeCache: %s has a polygon of %u points; left out",
                                                  key.c_str(), vertices ? vertices->count() : 0u);
                                continue;
                            }
                            std::vector<b2Vec2> points;
                            for (Object* v : *vertices) {
                                const auto* text = dynamic_cast<const String*>(v);
                                const engine::Point point =
                                    engine::pointFromString(text ? text->text() : nullptr);
                                points.emplace_back(point.x / m_pointsPerMetre, point.y / m_pointsPerMetre);
                            }
                            // Negating x turns the winding round, and reversing the order restores
                            // it: (0,0), (1,0), (0,1) becomes (0,1), (-1,0), (0,0), still
                            // counter-clockwise.
                            if (twin) {
                                for (b2Vec2& point : points) {
                                    point.x = -point.x;
                                }
                                std::reverse(points.begin(), points.end());
                            }
                            if (!q::isUsablePolygon(points.data(), static_cast<int32>(points.size()))) {
                                engine::engineLog("ShapeCache: %s has a polygon without area; left out",
                                                  key.c_str());
                                continue;
                            }
                            auto shape = std::make_unique<b2PolygonShape>();
                            shape->Set(points.data(), static_cast<int32>(points.size()));
                            add(std::move(shape));
                        }
                    } else if (kind == "CIRCLE") {
                        const auto* circleDictionary =
                            dynamic_cast<const Dictionary*>(f->objectForKey("circle"));
                        auto circle = std::make_unique<b2CircleShape>();
                        circle->m_radius = floatOf(circleDictionary, "radius") / m_pointsPerMetre;
                        const engine::Point position = pointOf(circleDictionary, "position");
                        // An avatar's circle sits at the body's origin whatever position the file
                        // gives, so both twins get the same centre.
                        circle->m_p = avatar ? b2Vec2(0.0f, 0.0f)
                                             : b2Vec2((twin ? -position.x : position.x) / m_pointsPerMetre,
                                                      position.y / m_pointsPerMetre);
                        if (!usableCircle(*circle)) {
                            engine::engineLog("ShapeCache: %s has a circle without a usable radius; left out",
                                              key.c_str());
                            continue;
                        }
                        add(std::move(circle));
                    }
                }
                // Replaces and destroys an earlier definition of the same key.
                m_bodies[twin ? key + kMirroredSuffix : key] = std::move(definition);
            }
        }
    }
    // The root came without autorelease, so it is released here; the strings and arrays read above
    // must not be used after this.
    root->release();
    return true;
}

// The silent lookup: it neither logs nor counts a miss, and takes a view so that no string has to
// be built.
const BodyDefinition* ShapeCache::find(std::string_view key) const {
    auto it = m_bodies.find(key);
    return it == m_bodies.end() ? nullptr : it->second.get();
}

const BodyDefinition* ShapeCache::lookUp(const std::string& name, bool mirrored) const {
    const BodyDefinition* definition = nullptr;
    if (!mirrored) {
        definition = find(std::string_view(name));
    } else {
        // The mirrored key is put together on the stack: bodies are looked up whenever an object
        // wakes up, and most names fit.
        const size_t suffixLength = std::strlen(kMirroredSuffix);
        std::array<char, 128> buffer;
        // The suffix has 6 characters, so names of up to 122 fit the buffer. No terminator is
        // written, as the view carries the length.
        if (name.size() + suffixLength <= buffer.size()) {
            std::memcpy(buffer.data(), name.data(), name.size());
            std::memcpy(buffer.data() + name.size(), kMirroredSuffix, suffixLength);
            definition = find(std::string_view(buffer.data(), name.size() + suffixLength));
        } else {
            // The joined string is a temporary that lives until find returns, so the view must not
            // be kept beyond this statement.
            definition = find(std::string_view(name + kMirroredSuffix));
        }
    }
    if (!definition) {
        // A counter changed in a const method, so lookups from several threads would need a lock.
        ++m_missingLookups;
        engine::engineLog("ShapeCache: no body \"%s%s\"", name.c_str(), mirrored ? kMirroredSuffix : "");
    }
    return definition;
}

void ShapeCache::attachFixtures(b2Body* body, const std::string& name, bool mirrored, float scale) const {
    attach(body, lookUp(name, mirrored), name, mirrored, scale, 0.0f, 0.0f);
}

// The offset is used as given, not negated for a mirrored body; a caller who wants it mirrored
// passes -dx.
void ShapeCache::attachFixturesOffset(b2Body* body, const std::string& name, float scale, float dx, float dy,
                                      bool mirrored) const {
    attach(body, lookUp(name, mirrored), name, mirrored, scale, dx, dy);
}

// A missing body gives a default point, told apart from a real anchor only by the log and the miss
// count.
engine::Point ShapeCache::anchorPoint(const std::string& name, bool mirrored) const {
    const BodyDefinition* definition = lookUp(name, mirrored);
    return definition ? definition->anchorPoint : engine::Point();
}

// Null for an unknown body and for one without fixtures. The cache owns the result and its shape.
const b2FixtureDef* ShapeCache::firstFixtureDef(const std::string& name, bool mirrored) const {
    const BodyDefinition* definition = lookUp(name, mirrored);
    return definition && !definition->fixtures.empty() ? &definition->fixtures.front().fixture : nullptr;
}

void ShapeCache::boundingCircle(const std::string& name, bool mirrored, float scale, b2Vec2& centre,
                                float& radius) const {
    std::vector<b2Vec2> points;
    if (const BodyDefinition* definition = lookUp(name, mirrored)) {
        for (const FixtureDefinition& fixture : definition->fixtures) {
            if (fixture.shape->GetType() == b2Shape::e_circle) {
                const auto& circle = static_cast<const b2CircleShape&>(*fixture.shape);
                // Four points on the rim stand for the circle: centre (1, 0), radius 2 and scale
                // 0.5 give (1.5, 0), (-0.5, 0), (0.5, 1) and (0.5, -1).
                const float r = circle.m_radius;
                for (const b2Vec2& d :
                     {b2Vec2(r, 0.0f), b2Vec2(-r, 0.0f), b2Vec2(0.0f, r), b2Vec2(0.0f, -r)}) {
                    points.push_back(scale * (circle.m_p + d));
                }
            } else {
                const auto& polygon = static_cast<const b2PolygonShape&>(*fixture.shape);
                for (int32 i = 0; i < polygon.m_count; ++i) {
                    // Corners only; the polygon's skin is not counted.
                    points.push_back(scale * polygon.m_vertices[i]);
                }
            }
        }
    }
    // Also reached with an empty list, when the body is missing or has no fixtures.
    boundingCircleOfPoints(points, centre, radius);
}

void boundingCircleOfPoints(const std::vector<b2Vec2>& points, b2Vec2& centre, float& radius) {
    // The qualifier matters: without it the call would name this function itself.
    engine::boundingCircleOfPoints(points, centre, radius);
}
