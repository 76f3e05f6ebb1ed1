#pragma once

#include "game/world/core/World.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace q {
class GameObject;
}

// Collects the bodies under a point (no reference body) or overlapping the fixtures of a reference
// body (typically a temporary body made for the query), each once, in first-found order. With
// honourFilter, sensors are skipped and, in shape mode, only pairs the world's contact filter lets
// collide count. A query kept for repeated probes and cleared between them allocates nothing once
// its result list has grown to its largest size, as long as the probes find few bodies: up to
// kFewBodies found bodies are told apart by a look through the list itself, only more fill a hash
// set.
class ObjectCollectorQuery : public b2QueryCallback {
public:
    static constexpr size_t kFewBodies = 32;

    bool ReportFixture(b2Fixture* fixture) override;
    // Forgets the results (bodies and found) for another query, keeping the list's memory; the
    // reference body, point and filter choice stay.
    void clear();

    b2Body* referenceBody = nullptr;
    bool found = false;
    bool honourFilter = false;
    b2Vec2 point{0.0f, 0.0f};
    std::vector<b2Body*> bodies;

private:
    bool seen(const b2Body* body) const;
    void collect(b2Body* body);
    // The found bodies once there are more than kFewBodies of them.
    std::unordered_set<const b2Body*> m_seen;
};

// Whether a fixture that is not a sensor holds the point: the first one found ends the query, and
// nothing is kept, so the query allocates nothing.
class PointTakenQuery : public b2QueryCallback {
public:
    explicit PointTakenQuery(const b2Vec2& at) : point(at) {}
    bool ReportFixture(b2Fixture* fixture) override;

    b2Vec2 point;
    bool taken = false;
};

// The fixture proxies of a physics world's broad phase whose bodies a filter takes, each with its box
// in the tree, read in one pass over the tree's leaves. Within a stretch of time without a step (the
// world's stillStretch), while the proxy changes stay the same, no proxy has been made, destroyed or
// given another box, so the list still holds: queries in that time test its few boxes rather than
// walk the whole tree each.
class TakenProxies {
public:
    struct Proxy {
        b2AABB box;
        b2Fixture* fixture;
        b2Body* body;
        // Whether the body has more than one proxy in the tree (more fixtures, or a shape of more
        // children), so that a query may meet it twice.
        bool manyProxies;
    };
    // Reads the leaves again unless the list was read in the same stretch (not 0) with the same
    // changes and filter.
    void refresh(const b2World& physics, uint64_t stretch, bool (*takes)(const b2Body& body));
    const std::vector<Proxy>& proxies() const { return m_proxies; }

private:
    std::vector<Proxy> m_proxies;
    uint64_t m_stretch = 0;
    std::pair<int32_t, int32_t> m_changes{-1, -1};
    bool (*m_takes)(const b2Body& body) = nullptr;
};

// A circle or a polygon of one child placed at a transform, as a shape query's plain overlap test
// sees it: its points (a circle's centre, a polygon's corners) in the world, and how far round them
// it reaches (the circle's radius, the polygon's skin).
struct PlacedShape {
    // False for a shape of another kind (or a polygon without area).
    bool place(const b2Shape& shape, const b2Transform& transform);
    // The least distance of the other's points from this polygon's side `i`, outwards (negative
    // inside), in this polygon's frame.
    float sideDistance(int32 i, const PlacedShape& other) const;
    // Whether a point, or a disc of `pointReach` round it, lies deeper than `margin` inside this shape
    // (a circle's whole disc, a polygon's corners without the skin).
    bool holdsPoint(const b2Vec2& point, float pointReach, float margin) const;
    // Whether one of the other's points lies deeper than `margin` inside this shape (a circle's
    // whole disc, a polygon's corners without the skin).
    bool holdsAPointOf(const PlacedShape& other, float margin) const;
    // Whether one of this polygon's sides has every point of the other (with both reaches) further
    // than `margin` beyond it.
    bool sideSeparates(const PlacedShape& other, float margin) const;

    const b2PolygonShape* polygon = nullptr;
    b2Transform at;
    b2Vec2 points[b2_maxPolygonVertices];
    int32 count = 0;
    float reach = 0.0f;
};

// The bodies whose fixtures overlap a shape placed at a transform, sensors included, each once in
// first-found order. The shape is tested against each candidate fixture with Box2D's overlap test,
// so the world is left as it was (no body is made for the shape). A query kept from one run to the
// next allocates nothing once its lists have grown to their largest sizes.
class ShapeOverlapQuery : public b2QueryCallback {
public:
    // Forgets the last run's bodies and finds those overlapping `shape` at `at` in `world`.
    const std::vector<b2Body*>& run(b2World& world, const b2Shape& shape, const b2Transform& at);
    // The same bodies among the proxies of the list (which must be current, and taken by `takes`), in
    // the list's order rather than the tree's.
    const std::vector<b2Body*>& run(const TakenProxies& proxies, const b2Shape& shape, const b2Transform& at);
    bool ReportFixture(b2Fixture* fixture) override;

    std::vector<b2Body*> bodies;
    // When set, only the bodies it takes are tested (and can be found); the others cost no overlap test.
    bool (*takes)(const b2Body& body) = nullptr;

private:
    // Starts a run: forgets the last one's bodies and gives the shape's box at the transform.
    b2AABB begin(const b2Shape& shape, const b2Transform& at);
    // Tests a fixture of a body the filter took, and keeps the body when they overlap.
    void test(b2Fixture* fixture, b2Body* body, bool manyProxies);

    const b2Shape* m_shape = nullptr;
    b2Transform m_at;
    // The query's shape placed for the plain overlap test (when it is a circle or a polygon), and
    // the test's margin.
    PlacedShape m_queryShape;
    bool m_placed = false;
    float m_margin = 0.0f;
    // The found bodies that have more than one proxy in the tree: only they can be reported twice.
    std::vector<const b2Body*> m_manyProxies;
};

// The level objects of the reported fixtures or tree proxies, each once, in first-seen order.
// Fixtures of bodies without a level object are skipped.
class BodySetQuery : public b2QueryCallback {
public:
    bool ReportFixture(b2Fixture* fixture) override;
    // The tree callbacks: a proxy of the world's dormant tree, its active tree, or the dormant tree
    // of the given layer.
    bool QueryCallback(int32_t proxy);
    void queryTree(const b2DynamicTree& tree, const b2AABB& box);

    std::unordered_set<const q::GameObject*> seen;
    std::vector<q::GameObject*> objects;

private:
    void add(q::GameObject* object);
    const b2DynamicTree* m_tree = nullptr;
};

// The level objects of the reported fixtures, as a set (only asked, never walked into physics).
class ObjectSetQuery : public b2QueryCallback {
public:
    bool ReportFixture(b2Fixture* fixture) override;
    std::set<q::GameObject*> objects;
};

// The nearest fixture along a ray that an emitted object could stand on: obstacles, edges,
// portals, gravity changers and time scapes, never sensors. The fields stay as the caller set them
// when nothing is hit.
class EmitterRayCast : public b2RayCastCallback {
public:
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override;

    b2Fixture* fixture = nullptr;
    b2Vec2 point{0.0f, 0.0f};
    b2Vec2 normal{0.0f, 0.0f};
    float fraction = 0.0f;

protected:
    bool accepts(b2Fixture* fixture) const;
};

// As EmitterRayCast, and an object linked to the first avatar of the first active player is not
// ground.
class SolidGroundRayCast : public EmitterRayCast {
public:
    explicit SolidGroundRayCast(World* world) : m_world(world) {}
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override;

private:
    World* m_world = nullptr;
};
