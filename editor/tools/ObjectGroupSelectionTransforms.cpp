// Moving, turning, mirroring, scaling and re-ordering the selected objects. Every operation keeps each
// member inside the editable area (the level's horizontal extent, y from -7.5 to 17.5 m) and the
// checkpoints in their order, and marks the selection modified; the end of the gesture pushes the
// undo snapshot.
#include "editor/tools/EditorPicking.h"
#include "editor/tools/EditorToolHost.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/text/LabelProtocol.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/Joint.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// These limits hold for an object's position, not its outline, so a shape placed at the edge may
// reach past it.
constexpr float kMinY = -7.5f;
constexpr float kMaxY = 17.5f;
// How close the end point and the checkpoints may come to each other.
constexpr float kCheckpointGap = 0.01f;
// Half the side of the square searched around the object's position. A surface whose box lies
// wholly beyond it is not measured, however near the object's own outline comes to it.
constexpr float kSnapProbeRadius = 5.0f;
constexpr float kSnapDistance = 0.3f;
// Added to the measured gap so that the snapped shapes end slightly inside each other instead of
// just short of touching.
constexpr float kSnapOverlap = 0.001f;
constexpr float kTwoPi = 6.2831855f;
// Relative tolerance: a limit of 2 accepts a computed scale up to about 2.00002.
constexpr float kScaleRounding = 1.0e-5f;

// The horizontal defaults apply when there is no world or no level to read the extents from.
struct Area {
    float minX = -50.0f;
    float maxX = 1150.0f;

    // The edges count as inside, so a position clamped exactly onto a limit still passes.
    bool contains(float x, float y) const { return x >= minX && x <= maxX && y >= kMinY && y <= kMaxY; }
};

Area editableArea(const World* world) {
    Area area;
    if (world && world->m_level) {
        area.minX = world->m_level->startExtent;
        area.maxX = world->m_level->endExtent;
    }
    return area;
}

// Whether every member may go where `to` puts it as it is: inside the editable area, with no
// correction of its offset. A rotation or scaling that fails for one member moves none.
template <class Target>
bool everyMemberMayGo(const ObjectGroupSelection& selection, const Area& area, const Target& to) {
    // Nothing has moved while this loop runs, so each checkpoint limit is read from the present
    // positions, also when the neighbouring checkpoint belongs to the selection.
    for (const q::GameObject* member : selection.members()) {
        const q::Position target = to(member);
        if (!area.contains(target.x, target.y)) {
            return false;
        }
        const q::Position p = member->position();
        const q::Position wanted{target.x - p.x, target.y - p.y, 0.0f};
        q::Position offset = wanted;
        selection.constrainMove(member, offset);
        // Exact comparison works here because constrainMove adds exactly zero on an axis it need
        // not correct; any difference means a limit was hit.
        if (offset.x != wanted.x || offset.y != wanted.y) {
            return false;
        }
    }
    return true;
}

// Gives -1 for an object that is no checkpoint. The cast drops const for the lookup alone, and
// nothing is written through the result.
int32_t checkpointRole(const q::GameObject* object) {
    const auto* checkpoint = q::objectAs<q::Checkpoint>(const_cast<q::GameObject*>(object));
    return checkpoint ? checkpoint->role : -1;
}

// The x of the checkpoint before the last one in level order, or none.
bool secondToLastCheckpointX(const World& world, float& x) {
    // With fewer than two checkpoints the unsigned subtraction below would wrap or miss. In that
    // case x stays untouched and the caller must not use it.
    if (world.checkpoints().list().size() < 2) {
        return false;
    }
    x = world.checkpoints().list()[world.checkpoints().list().size() - 2]->position().x;
    return true;
}

float distance3(const q::Position& a, const q::Position& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Collects the bodies whose fixtures overlap a box, each once: into a fixed store, and only past its
// end onto the heap, so that a snap query in an ordinary level allocates nothing.
class BodyCollector : public b2QueryCallback {
public:
    static constexpr int32_t kInline = 256;

    // Box2D reports fixtures, so a body with three of them can arrive three times; the search
    // drops the repeats. Returning true keeps the query going.
    bool ReportFixture(b2Fixture* fixture) override {
        b2Body* body = fixture->GetBody();
        for (int32_t i = 0; i < count(); ++i) {
            if (at(i) == body) {
                return true;
            }
        }
        if (m_count < kInline) {
            m_inline[m_count++] = body;
        } else {
            m_more.push_back(body);
        }
        return true;
    }
    int32_t count() const { return m_count + static_cast<int32_t>(m_more.size()); }
    b2Body* at(int32_t i) const {
        // Indices run on from the fixed store into the vector: 255 is the last inline slot and 256
        // is m_more[0].
        return i < kInline ? m_inline[i] : m_more[static_cast<size_t>(i - kInline)];
    }

private:
    b2Body* m_inline[kInline] = {};
    int32_t m_count = 0;
    std::vector<b2Body*> m_more;
};

bool snapsTo(int32_t type) {
    return type == q::ObjectType::Obstacle || type == q::ObjectType::Portal || type == q::ObjectType::Edge ||
           type == q::ObjectType::Item;
}

} // namespace

// Shortens or shifts the wished offset in place until the object's target is allowed. The area is
// applied first on both axes, then the checkpoint order, which affects x alone. The object itself
// is not moved.
void ObjectGroupSelection::constrainMove(const q::GameObject* object, q::Position& offset) const {
    const World* w = world();
    const Area area = editableArea(w);
    const q::Position p = object->position();
    float tx = p.x + offset.x;
    float ty = p.y + offset.y;
    // The correction is the clamped target minus the target. With p.y = 16 and offset.y = 3 the
    // target 19 is clamped to 17.5, so -1.5 is added and the offset becomes 1.5.
    offset.x += std::clamp(tx, area.minX, area.maxX) - tx;
    offset.y += std::clamp(ty, kMinY, kMaxY) - ty;
    // The checkpoint limits must start from the x already held inside the area, so the target is
    // computed again.
    tx = p.x + offset.x;
    if (!w) {
        return;
    }
    // Starts equal to the target, so an object that no case below restricts gets a correction of
    // zero at the end.
    float allowed = tx;
    float beforeLast = 0.0f;
    const int32_t type = object->typeId();
    if (type == q::ObjectType::EndPoint) {
        if (w->checkpoints().borderLeft()) {
            allowed = std::max(tx, w->checkpoints().borderLeft()->position().x);
        }
        if (w->checkpoints().borderRight() && tx >= w->checkpoints().borderRight()->position().x) {
            allowed = w->checkpoints().borderRight()->position().x;
        }
        // Applied after the borders and therefore the stronger rule: with the checkpoint before
        // the last at x = 40, the result is at least 40.01 even if the right border lies further
        // left.
        if (secondToLastCheckpointX(*w, beforeLast)) {
            allowed = std::max(allowed, beforeLast + kCheckpointGap);
        }
    } else if (type == q::ObjectType::Checkpoint) {
        switch (checkpointRole(object)) {
        // The start checkpoint is limited on the left alone; a target at or beyond the left border
        // lands on the border.
        case q::Checkpoint::Start:
            if (w->checkpoints().borderLeft() && w->checkpoints().borderLeft()->position().x >= tx) {
                allowed = w->checkpoints().borderLeft()->position().x;
            }
            break;
        case q::Checkpoint::End:
            if (w->checkpoints().borderRight() && tx >= w->checkpoints().borderRight()->position().x) {
                allowed = w->checkpoints().borderRight()->position().x;
            }
            if (secondToLastCheckpointX(*w, beforeLast)) {
                allowed = std::max(allowed, beforeLast + kCheckpointGap);
            }
            break;
        // A middle checkpoint stays short of the end point: with that at x = 100, a target of
        // 99.995 is brought back to 99.99.
        case q::Checkpoint::Middle:
            if (w->checkpoints().endPoint() &&
                tx >= w->checkpoints().endPoint()->position().x - kCheckpointGap) {
                allowed = w->checkpoints().endPoint()->position().x - kCheckpointGap;
            }
            break;
        default:
            break;
        }
    }
    offset.x += allowed - tx;
}

// Moves the group so that its centre heads for the point. One common offset is used for all
// members, which keeps their arrangement, and the most restricted member decides it.
void ObjectGroupSelection::moveSelectionTo(const q::Position& point) {
    if (m_members.empty()) {
        return;
    }
    const int32_t layer = m_host ? m_host->picking().activeLayerKey() : 0;
    const q::Position centre = centreInLayer(true, layer);
    q::Position best;
    bool first = true;
    for (const q::GameObject* member : m_members) {
        q::Position offset{point.x - centre.x, point.y - centre.y, 0.0f};
        constrainMove(member, offset);
        // The shortest constrained offset wins. If the wish is (3, 0) and one member may only go
        // (1, 0), the whole group moves by 1.
        if (first || offset.x * offset.x + offset.y * offset.y < best.x * best.x + best.y * best.y) {
            best = offset;
            first = false;
        }
    }
    // Committing waits until the offset is settled, because constrainMove reads live positions and
    // a member moved early would change the limits of the next.
    for (q::GameObject* member : m_members) {
        const q::Position p = member->position();
        commit(member, q::Position{p.x + best.x, p.y + best.y, p.z});
    }
    settleMoves();
    // Step 4 receives the squared length of the move. In any other step the flag is cleared, so
    // later moves no longer ask the hooks.
    if (m_moveTutorialWanted) {
        if (tutorialHooks.currentStep && tutorialHooks.currentStep() == 4) {
            if (tutorialHooks.addProgress) {
                tutorialHooks.addProgress(4, best.x * best.x + best.y * best.y);
            }
        } else {
            m_moveTutorialWanted = false;
        }
    }
    // Limited to a single member because snapping shifts each object on its own and would pull a
    // group apart. It comes before the gizmo call, which then runs on the final position.
    if (m_host && m_host->picking().snapState() == 1 && m_members.size() == 1) {
        snapToSurface();
    }
    placeGizmo(false);
    m_modified = true;
}

// Shifts the group by a given offset, corrected once for all members so that their spacing
// survives.
void ObjectGroupSelection::moveSelectionBy(const q::Position& offset) {
    if (m_members.empty()) {
        return;
    }
    const Area area = editableArea(world());
    float correctionX = 0.0f;
    float correctionY = 0.0f;
    for (const q::GameObject* member : m_members) {
        const q::Position p = member->position();
        const float tx = p.x + offset.x;
        const float ty = p.y + offset.y;
        const float cx = std::clamp(tx, area.minX, area.maxX) - tx;
        const float cy = std::clamp(ty, kMinY, kMaxY) - ty;
        // Each axis keeps the correction of largest size, with its sign. For an offset of 5 and
        // members 2 and 4 short of maxX, the corrections are -3 and -1, so the group moves by 2.
        if (std::fabs(cx) > std::fabs(correctionX)) {
            correctionX = cx;
        }
        if (std::fabs(cy) > std::fabs(correctionY)) {
            correctionY = cy;
        }
    }
    const float dx = offset.x + correctionX;
    const float dy = offset.y + correctionY;
    for (q::GameObject* member : m_members) {
        const q::Position p = member->position();
        commit(member, q::Position{p.x + dx, p.y + dy, p.z});
    }
    settleMoves();
    if (m_host && m_host->picking().snapState() == 1 && m_members.size() == 1) {
        snapToSurface();
    }
    placeGizmo(true);
    refreshLasers();
    m_modified = true;
}

// Turns the selection by the change in direction, seen from the handle, between two drag points.
// Crossing the negative x axis makes the difference jump: from 3.1 to -3.1 it is -6.2, which
// places members just as a turn of about 0.083 would.
void ObjectGroupSelection::rotateByDrag(const engine::Point& previous, const engine::Point& current) {
    const engine::Point handle = handlePosition();
    auto direction = [&handle](const engine::Point& point) {
        float x = point.x / 64.0f - handle.x / 64.0f;
        float y = point.y / 64.0f - handle.y / 64.0f;
        const float length = std::sqrt(x * x + y * y);
        // A point on the handle has no direction; skipping the division avoids dividing by zero,
        // and atan2 of two zeros gives 0.
        if (length >= FLT_EPSILON) {
            x /= length;
            y /= length;
        }
        return std::atan2(y, x);
    };
    rotateSelection(direction(current) - direction(previous));
}

void ObjectGroupSelection::rotateSelection(float angle) {
    if (m_rotateTutorialWanted) {
        if (tutorialHooks.currentStep && tutorialHooks.currentStep() == 6) {
            if (tutorialHooks.addProgress) {
                tutorialHooks.addProgress(6, std::fabs(angle));
            }
        } else {
            m_rotateTutorialWanted = false;
        }
    }
    if (m_members.empty()) {
        return;
    }
    // Taken once before anything moves, since the centre would drift as members are committed.
    const q::Position pivot = centre(true);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Reads the member's live position, so it must be evaluated before that member is committed. A
    // member 2 to the right of the pivot, turned by a quarter turn, lands 2 above it.
    auto turned = [&](const q::GameObject* member) {
        const q::Position p = member->position();
        const float dx = p.x - pivot.x;
        const float dy = p.y - pivot.y;
        return q::Position{pivot.x + dx * c - dy * s, pivot.y + dx * s + dy * c, p.z};
    };
    if (!everyMemberMayGo(*this, editableArea(world()), turned)) {
        return;
    }
    for (q::GameObject* member : m_members) {
        const q::Position to = turned(member);
        // A member that cannot rotate still travels around the pivot but keeps its own angle.
        if (member->canRotate()) {
            member->setAngle(member->angle() + angle);
        }
        commit(member, to);
    }
    settleMoves();
    placeGizmo(true);
    refreshLasers();
    m_modified = true;
}

// Reflects the group across the vertical line through its average position. A lone member that
// cannot mirror is refused, while within a group such a member still changes place and angle.
void ObjectGroupSelection::mirrorSelection() {
    if (m_members.empty() || (m_members.size() == 1 && !m_members.front()->canMirror())) {
        return;
    }
    const q::Position m = averagePosition();
    for (q::GameObject* member : m_members) {
        if (member->canMirror()) {
            member->toggleMirror();
        }
        const q::Position p = member->position();
        member->setAngle(kTwoPi - member->angle());
        // Reflection about the average: with m.x = 10, a member at x = 7 goes to 13. Depth is
        // reflected in the same way, and height stays.
        commit(member, q::Position{2.0f * m.x - p.x, p.y, 2.0f * m.z - p.z});
    }
    settleMoves();
    placeGizmo(true);
    m_modified = true;
}

// Puts each selected joint on the nearest of three places: either connected object or the midpoint
// between them. A member that is no joint, or a joint with no objects, is committed where it
// already stands.
void ObjectGroupSelection::snapJoints() {
    for (q::GameObject* member : m_members) {
        const auto* joint = q::objectAs<q::Joint>(member);
        const q::GameObject* a = joint ? joint->objectA() : nullptr;
        const q::GameObject* b = joint ? joint->objectB() : nullptr;
        const q::Position p = member->position();
        q::Position target = p;
        if (a && b) {
            const q::Position pa = a->position();
            const q::Position pb = b->position();
            const q::Position mid{(pa.x + pb.x) * 0.5f, (pa.y + pb.y) * 0.5f, (pa.z + pb.z) * 0.5f};
            const float toMid = distance3(p, mid);
            const float toA = distance3(p, pa);
            const float toB = distance3(p, pb);
            // For objects at x = 0 and 4, a joint at 1.5 is 0.5 from the middle and goes to 2,
            // while one at 0.5 goes to 0. A tie with the midpoint goes to an object, and a tie
            // between the objects goes to B.
            if (toMid < toA && toMid < toB) {
                target = mid;
            } else {
                target = toB <= toA ? pb : pa;
            }
        } else if (a || b) {
            target = (a ? a : b)->position();
        }
        commit(member, target);
    }
}

// Closes a small gap between each member and the nearest surface in its layer. The box query only
// gathers candidates; the exact distance is then measured for every pair of fixture children, and
// the closest pair sets the direction and length of the step.
void ObjectGroupSelection::snapToSurface() {
    World* w = world();
    b2World* physics = w ? w->m_physicsWorld : nullptr;
    if (!physics) {
        return;
    }
    for (q::GameObject* object : m_members) {
        b2Body* own = object->body();
        if (!own) {
            continue;
        }
        const q::Position p = object->position();
        b2CircleShape probe;
        probe.m_radius = kSnapProbeRadius;
        b2AABB box;
        probe.ComputeAABB(&box, b2Transform(b2Vec2(p.x, p.y), b2Rot(0.0f)), 0);
        BodyCollector collected;
        physics->QueryAABB(&collected, box);

        float nearest = FLT_MAX;
        b2Vec2 onObject(0.0f, 0.0f);
        b2Vec2 onSurface(0.0f, 0.0f);
        bool found = false;
        for (int32_t i = 0; i < collected.count(); ++i) {
            b2Body* body = collected.at(i);
            const q::GameObject* other = q::objectOfBody(body);
            if (!other || other == object || other->layer() != object->layer() || !snapsTo(other->typeId())) {
                continue;
            }
            for (b2Fixture* mine = own->GetFixtureList(); mine; mine = mine->GetNext()) {
                for (int32_t mineChild = 0; mineChild < mine->GetShape()->GetChildCount(); ++mineChild) {
                    for (b2Fixture* theirs = body->GetFixtureList(); theirs; theirs = theirs->GetNext()) {
                        for (int32_t child = 0; child < theirs->GetShape()->GetChildCount(); ++child) {
                            b2DistanceInput input;
                            input.proxyA.Set(mine->GetShape(), mineChild);
                            input.proxyB.Set(theirs->GetShape(), child);
                            input.transformA = own->GetTransform();
                            input.transformB = body->GetTransform();
                            // Counts the shapes' radii, so the distance runs between the real
                            // outlines; for a circle it would otherwise be measured from the
                            // centre.
                            input.useRadii = true;
                            b2SimplexCache cache;
                            // An empty cache makes Box2D start afresh, as required for a pair with
                            // no earlier result.
                            cache.count = 0;
                            b2DistanceOutput output;
                            b2Distance(&output, &cache, &input);
                            if (output.distance < nearest) {
                                nearest = output.distance;
                                onObject = output.pointA;
                                onSurface = output.pointB;
                                found = true;
                            }
                        }
                    }
                }
            }
        }
        if (!found || nearest >= kSnapDistance) {
            continue;
        }
        b2Vec2 n = onSurface - onObject;
        const float length = n.Length();
        // Shapes already in contact give coinciding points and no usable direction. The vector
        // then stays near zero and the object practically keeps its place.
        if (length >= FLT_EPSILON) {
            n *= 1.0f / length;
        }
        // A gap of 0.2 gives a step of 0.201 towards the surface.
        const float step = nearest + kSnapOverlap;
        commit(object, q::Position{p.x + step * n.x, p.y + step * n.y, p.z});
    }
}

namespace {

void showDrawOrder(engine::Menu* widget, int32_t tag, int32_t value) {
    if (!widget) {
        return;
    }
    if (auto* label = dynamic_cast<engine::LabelProtocol*>(widget->findChildByTag(tag))) {
        // Sixteen characters hold any 32-bit number with its sign and terminator.
        char text[16];
        std::snprintf(text, sizeof text, "%d", value);
        label->setText(text);
    }
}

} // namespace

void ObjectGroupSelection::raiseDrawOrder() {
    if (m_members.empty()) {
        return;
    }
    // The first member sets the value for all, so members at 0 and 2 both end at 1. The result
    // stays within 0 to 2.
    const int32_t value = std::clamp(m_members.front()->zOrder() + 1, 0, 2);
    for (q::GameObject* member : m_members) {
        member->setZOrder(value);
    }
    showDrawOrder(m_drawOrderWidget, kNumberTag, value);
    m_modified = true;
}

void ObjectGroupSelection::lowerDrawOrder() {
    if (m_members.empty()) {
        return;
    }
    const int32_t value = std::clamp(m_members.front()->zOrder() - 1, 0, 2);
    for (q::GameObject* member : m_members) {
        member->setZOrder(value);
    }
    showDrawOrder(m_drawOrderWidget, kNumberTag, value);
    m_modified = true;
}

// Sets an absolute scale, limited separately for each member, and leaves positions alone. Members
// that cannot scale are skipped, and the selection counts as modified only if at least one was
// scaled.
void ObjectGroupSelection::setSelectionScale(float scale) {
    bool scaled = false;
    for (q::GameObject* member : m_members) {
        if (!member->canScale()) {
            continue;
        }
        member->setScale(std::min(std::max(scale, member->minScale()), member->maxScale()));
        member->storePlacementFromBody();
        scaled = true;
    }
    if (scaled) {
        refreshLasers();
        m_modified = true;
    }
}

// Scales sizes and distances by one common factor. The slider runs linearly over the factors every
// scalable member can take, and everything is checked before the first member changes.
void ObjectGroupSelection::scaleSelection(float sliderValue) {
    float lo = -1.0e6f;
    float hi = 1.0e6f;
    for (const q::GameObject* member : m_members) {
        if (member->canScale() && member->scale() > 0.0f) {
            // Limits become factors of the present size. With limits 0.5 to 2 and members at scale
            // 1 and 2, lo is 0.5 and hi is 1, so a slider value of 0.5 gives 0.75.
            lo = std::max(lo, member->minScale() / member->scale());
            hi = std::min(hi, member->maxScale() / member->scale());
        }
    }
    // No single factor suits all members, so nothing is scaled.
    if (hi < lo) {
        return;
    }
    const float g = lo + (hi - lo) * sliderValue;
    // The slider's neutral position and its ends come back through a division: a factor within
    // rounding of 1 keeps the sizes, and one within rounding of a member's limit reaches it.
    if (g == 0.0f || std::fabs(g - 1.0f) <= kScaleRounding) {
        return;
    }
    for (const q::GameObject* member : m_members) {
        if (!member->canScale()) {
            continue;
        }
        const float next = member->scale() * g;
        if ((g > 1.0f && next > member->maxScale() * (1.0f + kScaleRounding)) ||
            (g < 1.0f && next < member->minScale() * (1.0f - kScaleRounding))) {
            return;
        }
    }
    const q::Position m = averagePosition();
    // Distances from the average shrink or grow with the factor, depth included: with m.x = 10 and
    // g = 0.5, a member at 14 goes to 12. Members that cannot scale move too.
    auto scaled = [&m, g](const q::GameObject* member) {
        const q::Position p = member->position();
        return q::Position{m.x + (p.x - m.x) * g, m.y + (p.y - m.y) * g, m.z + (p.z - m.z) * g};
    };
    if (!everyMemberMayGo(*this, editableArea(world()), scaled)) {
        return;
    }
    for (q::GameObject* member : m_members) {
        const q::Position to = scaled(member);
        if (member->canScale()) {
            // Removes the small overshoot that the tolerance above lets through.
            member->setScale(std::clamp(member->scale() * g, member->minScale(), member->maxScale()));
        }
        member->setPosition(to);
        if (!member->body() && !member->bodyParked()) {
            // An object without a body (a joint) is where its placement is.
            member->setPlacementPosition(to);
        }
        // Comes last so that the stored placement follows both the new scale and the new position.
        member->storePlacementFromBody();
    }
    refreshLasers();
    m_modified = true;
}
