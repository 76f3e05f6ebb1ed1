#include "game/world/physics/PhysicsQueries.h"

#include "game/objects/core/GameObject.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/BoxOverlap.h"
#include "game/world/core/LinkRegistry.h"

#include <box2d/b2_contact_manager.h>

#include <algorithm>
#include <cmath>
#include <limits>

void ObjectCollectorQuery::clear() {
    found = false;
    bodies.clear();
    m_seen.clear();
}

bool ObjectCollectorQuery::seen(const b2Body* body) const {
    if (bodies.size() <= kFewBodies) {
        return std::find(bodies.begin(), bodies.end(), body) != bodies.end();
    }
    return m_seen.count(body) != 0;
}

void ObjectCollectorQuery::collect(b2Body* body) {
    found = true;
    if (seen(body)) {
        return;
    }
    bodies.push_back(body);
    if (bodies.size() == kFewBodies + 1) {
        m_seen.insert(bodies.begin(), bodies.end());
    } else if (bodies.size() > kFewBodies + 1) {
        m_seen.insert(body);
    }
}

bool ObjectCollectorQuery::ReportFixture(b2Fixture* fixture) {
    b2Body* body = fixture->GetBody();
    if (body == referenceBody || seen(body)) {
        return true;
    }
    if (!referenceBody) {
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            if (honourFilter && f->IsSensor()) {
                continue;
            }
            if (f->GetShape()->TestPoint(body->GetTransform(), point)) {
                collect(body);
                break;
            }
        }
        return true;
    }
    b2ContactFilter* filter = body->GetWorld()->GetContactManager().m_contactFilter;
    for (b2Fixture* r = referenceBody->GetFixtureList(); r; r = r->GetNext()) {
        if (honourFilter && (fixture->IsSensor() || (filter && !filter->ShouldCollide(r, fixture)))) {
            continue;
        }
        for (int32 i = 0; i < r->GetShape()->GetChildCount(); ++i) {
            for (int32 j = 0; j < fixture->GetShape()->GetChildCount(); ++j) {
                if (b2TestOverlap(r->GetShape(), i, fixture->GetShape(), j, referenceBody->GetTransform(),
                                  body->GetTransform())) {
                    collect(body);
                    return true;
                }
            }
        }
    }
    return true;
}

bool PointTakenQuery::ReportFixture(b2Fixture* fixture) {
    b2Body* body = fixture->GetBody();
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        if (!f->IsSensor() && f->GetShape()->TestPoint(body->GetTransform(), point)) {
            taken = true;
            return false;
        }
    }
    return true;
}

void TakenProxies::refresh(const b2World& physics, uint64_t stretch, bool (*takes)(const b2Body& body)) {
    const std::pair<int32_t, int32_t> changes = proxyChanges(physics);
    if (stretch != 0 && stretch == m_stretch && changes == m_changes && takes == m_takes) {
        return;
    }
    m_stretch = stretch;
    m_changes = changes;
    m_takes = takes;
    m_proxies.clear();
    if (changes.first <= 0) {
        return;
    }
    // The tree's nodes lie in one array, which begins with the first node's box (a node begins with
    // its box); free nodes have height -1 and leaves 0, and the proxy count tells when the last leaf
    // has been read.
    const b2BroadPhase& broadPhase = physics.GetContactManager().m_broadPhase;
    const auto* nodes = reinterpret_cast<const b2TreeNode*>(&broadPhase.GetFatAABB(0));
    for (int32 node = 0, leaves = changes.first; leaves > 0; ++node) {
        if (nodes[node].height != 0) {
            continue;
        }
        --leaves;
        b2Fixture* fixture = static_cast<const b2FixtureProxy*>(nodes[node].userData)->fixture;
        b2Body* body = fixture->GetBody();
        if (!takes || takes(*body)) {
            const bool manyProxies =
                body->GetFixtureList()->GetNext() != nullptr || fixture->GetShape()->GetChildCount() > 1;
            m_proxies.push_back(Proxy{nodes[node].aabb, fixture, body, manyProxies});
        }
    }
}

bool PlacedShape::place(const b2Shape& shape, const b2Transform& transform) {
    polygon = nullptr;
    at = transform;
    if (shape.GetType() == b2Shape::e_circle) {
        const auto& circle = static_cast<const b2CircleShape&>(shape);
        points[0] = b2Mul(at, circle.m_p);
        count = 1;
        reach = circle.m_radius;
        return true;
    }
    count = 0;
    if (shape.GetType() != b2Shape::e_polygon) {
        return false;
    }
    polygon = &static_cast<const b2PolygonShape&>(shape);
    if (polygon->m_count < 3) {
        polygon = nullptr;
        return false;
    }
    count = polygon->m_count;
    for (int32 i = 0; i < count; ++i) {
        points[i] = b2Mul(at, polygon->m_vertices[i]);
    }
    reach = polygon->m_radius;
    return true;
}

float PlacedShape::sideDistance(int32 i, const PlacedShape& other) const {
    float least = 3.0e38f;
    for (int32 k = 0; k < other.count; ++k) {
        const b2Vec2 local = b2MulT(at, other.points[k]);
        least = std::min(least, b2Dot(polygon->m_normals[i], local - polygon->m_vertices[i]));
    }
    return least;
}

bool PlacedShape::holdsPoint(const b2Vec2& point, float pointReach, float margin) const {
    if (!polygon) {
        const float inside = reach + pointReach - margin;
        const b2Vec2 d = point - points[0];
        return inside > 0.0f && b2Dot(d, d) < inside * inside;
    }
    const b2Vec2 local = b2MulT(at, point);
    for (int32 i = 0; i < polygon->m_count; ++i) {
        if (!(b2Dot(polygon->m_normals[i], local - polygon->m_vertices[i]) < -margin)) {
            return false;
        }
    }
    return true;
}

bool PlacedShape::holdsAPointOf(const PlacedShape& other, float margin) const {
    const float pointReach = other.polygon ? 0.0f : other.reach;
    for (int32 k = 0; k < other.count; ++k) {
        if (holdsPoint(other.points[k], pointReach, margin)) {
            return true;
        }
    }
    return false;
}

bool PlacedShape::sideSeparates(const PlacedShape& other, float margin) const {
    if (!polygon) {
        return false;
    }
    for (int32 i = 0; i < polygon->m_count; ++i) {
        if (sideDistance(i, other) > reach + other.reach + margin) {
            return true;
        }
    }
    return false;
}

namespace {

// Whether a shape is one the plain tests know: a circle, or a polygon with area.
bool isPlain(const b2Shape& shape) {
    return shape.GetType() == b2Shape::e_circle ||
           (shape.GetType() == b2Shape::e_polygon && static_cast<const b2PolygonShape&>(shape).m_count >= 3);
}

// Where a box stands to a circle of centre `c` and radius `reach`: 0 when it lies well clear of the
// circle, 1 when it lies well inside it (its furthest corner does), -1 in between.
int circleAgainstBox(const b2Vec2& c, float reach, float margin, const b2AABB& box) {
    const float dx = std::max({box.lowerBound.x - c.x, c.x - box.upperBound.x, 0.0f});
    const float dy = std::max({box.lowerBound.y - c.y, c.y - box.upperBound.y, 0.0f});
    const float clear = reach + margin;
    if (dx * dx + dy * dy > clear * clear) {
        return 0;
    }
    const float fx = std::max(c.x - box.lowerBound.x, box.upperBound.x - c.x);
    const float fy = std::max(c.y - box.lowerBound.y, box.upperBound.y - c.y);
    const float inside = reach - margin;
    return inside > 0.0f && fx * fx + fy * fy < inside * inside ? 1 : -1;
}

// The distance from a point to a placed polygon without its skin (its corners' hull), and how far the
// point lies beyond the side it lies furthest beyond (negative inside, when the distance is 0). From
// outside, the nearest point of a convex polygon lies on that side, at the point's foot on it or at
// one of the side's ends, whichever the foot falls nearest: the point lies as far beyond every other
// side's line as beyond this one's at most, so any other point of the hull nearer to it would have to
// lie beyond this side's line too.
float hullDistance(const PlacedShape& polygon, const b2Vec2& point, float& beyond) {
    const b2PolygonShape& shape = *polygon.polygon;
    const b2Vec2 local = b2MulT(polygon.at, point);
    int32 side = -1;
    beyond = -3.0e38f;
    for (int32 i = 0; i < shape.m_count; ++i) {
        const float s = b2Dot(shape.m_normals[i], local - shape.m_vertices[i]);
        if (s > beyond) {
            beyond = s;
            side = i;
        }
    }
    if (side < 0) {
        // A point that is not a number: every answer read from it is false.
        beyond = std::numeric_limits<float>::quiet_NaN();
        return beyond;
    }
    if (!(beyond > 0.0f)) {
        return 0.0f;
    }
    const b2Vec2& a = shape.m_vertices[side];
    const b2Vec2& b = shape.m_vertices[side + 1 < shape.m_count ? side + 1 : 0];
    if (b2Dot(local - a, b - a) <= 0.0f) {
        return b2Distance(local, a);
    }
    if (b2Dot(local - b, a - b) <= 0.0f) {
        return b2Distance(local, b);
    }
    return beyond;
}

// Whether a placed circle and a placed polygon overlap, as plainOverlap tells it. They touch when the
// circle's centre lies nearer the polygon's hull than the two reaches together: a disc that rests on
// a fan's stream or a plank that crosses a magnet's circle, which no corner settles, is told by that
// distance rather than Box2D's.
int circleAgainstPolygon(const PlacedShape& circle, const PlacedShape& polygon, float margin) {
    float beyond = 0.0f;
    const float distance = hullDistance(polygon, circle.points[0], beyond);
    const float reach = polygon.reach + circle.reach;
    if (beyond < -margin || distance < reach - margin) {
        return 1;
    }
    return beyond > 0.0f && distance > reach + margin ? 0 : -1;
}

// Whether a query shape placed as `mine` overlaps a fixture of one child (a circle or a polygon) of a
// body at its transform, where that is plain without Box2D's distance test: 1 when a point of one
// lies well inside the other (or a circle's centre well within its reach of a polygon), 0 when they
// lie well apart (a side of a polygon or the fixture's box in the broad phase, which holds its shape,
// skin included, has the other well beyond it; a circle's centre well beyond its reach of a
// polygon), -1 in between, where the distance test decides. "Well" is the margin, far above both the distance
// test's tolerance and the rounding of coordinates as far from the origin as the query, so that the answer is
// the distance test's.
int plainOverlap(const PlacedShape& mine, float margin, const b2Fixture& fixture, const b2Transform& xf) {
    const b2Shape& shape = *fixture.GetShape();
    if (!isPlain(shape)) {
        return -1;
    }
    if (!mine.polygon) {
        // A circle clear of the fixture's box: the box holds every point of the fixture, so none of
        // them lies inside the circle and the circle's centre lies outside the fixture. Told before
        // the fixture's points are placed, which most of the bodies a circle's box takes in never
        // need. A box well inside the circle holds the whole fixture inside it too.
        const int byBox = circleAgainstBox(mine.points[0], mine.reach, margin, fixture.GetAABB(0));
        if (byBox >= 0) {
            return byBox;
        }
    }
    if (shape.GetType() == b2Shape::e_polygon) {
        // A point inside the polygon (the mean of its corners, as it is convex) deep inside this shape
        // settles the overlap with one point placed rather than every corner.
        const auto& polygon = static_cast<const b2PolygonShape&>(shape);
        b2Vec2 sum = b2Vec2_zero;
        for (int32 i = 0; i < polygon.m_count; ++i) {
            sum += polygon.m_vertices[i];
        }
        if (mine.holdsPoint(b2Mul(xf, (1.0f / static_cast<float>(polygon.m_count)) * sum), 0.0f, margin)) {
            return 1;
        }
    }
    PlacedShape other;
    other.place(shape, xf);
    if (!other.polygon) {
        // A circle's fixture is told by its centre alone, which the look at its points would read.
        if (!mine.polygon) {
            const b2Vec2 d = other.points[0] - mine.points[0];
            const float inside = mine.reach + other.reach - margin;
            if (inside > 0.0f && b2Dot(d, d) < inside * inside) {
                return 1;
            }
            const float apart = mine.reach + other.reach + margin;
            return b2Dot(d, d) > apart * apart ? 0 : -1;
        }
        return circleAgainstPolygon(other, mine, margin);
    }
    if (mine.holdsAPointOf(other, margin)) {
        return 1;
    }
    if (!mine.polygon) {
        // The polygon holds the circle's centre as far as the distance reads it.
        return circleAgainstPolygon(mine, other, margin);
    }
    if (other.holdsAPointOf(mine, margin)) {
        return 1;
    }
    return mine.sideSeparates(other, margin) || other.sideSeparates(mine, margin) ? 0 : -1;
}

} // namespace

b2AABB ShapeOverlapQuery::begin(const b2Shape& shape, const b2Transform& at) {
    bodies.clear();
    m_manyProxies.clear();
    m_shape = &shape;
    m_at = at;
    m_placed = shape.GetChildCount() == 1 && m_queryShape.place(shape, at);
    m_margin = 1.0e-3f * (1.0f + (std::fabs(at.p.x) + std::fabs(at.p.y)) / 100.0f);
    b2AABB box;
    shape.ComputeAABB(&box, at, 0);
    for (int32 child = 1; child < shape.GetChildCount(); ++child) {
        b2AABB childBox;
        shape.ComputeAABB(&childBox, at, child);
        box.Combine(childBox);
    }
    return box;
}

const std::vector<b2Body*>& ShapeOverlapQuery::run(b2World& world, const b2Shape& shape,
                                                   const b2Transform& at) {
    world.QueryAABB(this, begin(shape, at));
    m_shape = nullptr;
    return bodies;
}

const std::vector<b2Body*>& ShapeOverlapQuery::run(const TakenProxies& proxies, const b2Shape& shape,
                                                   const b2Transform& at) {
    // The tree reports a leaf when its box overlaps the query's (the boxes of the nodes above it
    // hold it, so they overlap too): the same test picks the same proxies out of the list.
    // The list holds only proxies the filter took.
    const BoxOverlap inBox(begin(shape, at));
    // A circle settles a body of one proxy whose box in the tree lies well inside it, or well clear
    // of it, without a look at the fixture: the tree's box holds the fixture's own box, so that box
    // lies well inside the circle too (or well clear of it), and the plain test would take the body
    // (or leave it) on that alone. Each figure of the fixture's box lies on the same side of the
    // tree box's (float subtraction and rounding keep the order), so the answers agree to the bit.
    const bool circle = m_placed && !m_queryShape.polygon;
    for (const TakenProxies::Proxy& proxy : proxies.proxies()) {
        if (!inBox.test(proxy.box)) {
            continue;
        }
        if (circle && !proxy.manyProxies && isPlain(*proxy.fixture->GetShape())) {
            const int byBox =
                circleAgainstBox(m_queryShape.points[0], m_queryShape.reach, m_margin, proxy.box);
            if (byBox == 0) {
                continue;
            }
            if (byBox == 1) {
                bodies.push_back(proxy.body);
                continue;
            }
        }
        test(proxy.fixture, proxy.body, proxy.manyProxies);
    }
    m_shape = nullptr;
    return bodies;
}

bool ShapeOverlapQuery::ReportFixture(b2Fixture* fixture) {
    b2Body* body = fixture->GetBody();
    if (takes && !takes(*body)) {
        return true;
    }
    test(fixture, body,
         body->GetFixtureList()->GetNext() != nullptr || fixture->GetShape()->GetChildCount() > 1);
    return true;
}

void ShapeOverlapQuery::test(b2Fixture* fixture, b2Body* body, bool manyProxies) {
    const b2Shape* other = fixture->GetShape();
    if (manyProxies && std::find(m_manyProxies.begin(), m_manyProxies.end(), body) != m_manyProxies.end()) {
        return;
    }
    const b2Transform& xf = body->GetTransform();
    const int plain = m_placed ? plainOverlap(m_queryShape, m_margin, *fixture, xf) : -1;
    if (plain == 0) {
        return;
    }
    bool overlaps = plain == 1;
    for (int32 i = 0; !overlaps && i < m_shape->GetChildCount(); ++i) {
        for (int32 j = 0; !overlaps && j < other->GetChildCount(); ++j) {
            overlaps = b2TestOverlap(m_shape, i, other, j, m_at, xf);
        }
    }
    if (overlaps) {
        bodies.push_back(body);
        if (manyProxies) {
            m_manyProxies.push_back(body);
        }
    }
}

void BodySetQuery::add(q::GameObject* object) {
    if (object && seen.insert(object).second) {
        objects.push_back(object);
    }
}

bool BodySetQuery::ReportFixture(b2Fixture* fixture) {
    add(q::objectOfBody(fixture->GetBody()));
    return true;
}

bool BodySetQuery::QueryCallback(int32_t proxy) {
    add(static_cast<q::GameObject*>(m_tree->GetUserData(proxy)));
    return true;
}

void BodySetQuery::queryTree(const b2DynamicTree& tree, const b2AABB& box) {
    m_tree = &tree;
    tree.Query(this, box);
    m_tree = nullptr;
}

bool ObjectSetQuery::ReportFixture(b2Fixture* fixture) {
    if (q::GameObject* object = q::objectOfBody(fixture->GetBody())) {
        objects.insert(object);
    }
    return true;
}

bool EmitterRayCast::accepts(b2Fixture* f) const {
    if (f->IsSensor()) {
        return false;
    }
    const q::GameObject* object = q::objectOfBody(f->GetBody());
    if (!object) {
        return false;
    }
    switch (object->typeId()) {
    case q::ObjectType::Obstacle:
    case q::ObjectType::Edge:
    case q::ObjectType::Portal:
    case q::ObjectType::GravityChanger:
    case q::ObjectType::TimeScape:
        return true;
    default:
        return false;
    }
}

float EmitterRayCast::ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float t) {
    if (!accepts(f)) {
        return -1.0f;
    }
    fixture = f;
    point = p;
    normal = n;
    fraction = t;
    return t;
}

float SolidGroundRayCast::ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float t) {
    if (!accepts(f)) {
        return -1.0f;
    }
    const q::GameObject* object = q::objectOfBody(f->GetBody());
    if (m_world && m_world->m_links && !m_world->m_activePlayers.empty() &&
        !m_world->m_activePlayers.front()->avatars.empty()) {
        const q::GameObject* avatar = m_world->m_activePlayers.front()->avatars.front();
        for (const LinkRegistry::Link& link : m_world->m_links->links()) {
            if ((link.follower == object && link.leader == avatar) ||
                (link.leader == object && link.follower == avatar)) {
                return -1.0f;
            }
        }
    }
    return EmitterRayCast::ReportFixture(f, p, n, t);
}
