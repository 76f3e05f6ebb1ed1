/*
 * Implements the scene tree: parent and child links, cached transforms, enter and exit hooks,
 * drawing, and forwarding to the scheduler and action manager. Setters store a value and mark the
 * transform dirty; getNodeToParentTransform rebuilds it on the next request. visit walks the tree
 * each time it is drawn, sorting children first if their order changed. m_running ties the parts
 * together: it decides whether an added child enters at once, which exit hooks a removed one gets,
 * and whether new actions and timers start paused.
 */
#include "engine/scene/node/Node.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/input/Touch.h"
#include "engine/core/math/Matrix4.h"
#include "engine/core/math/MatrixStack.h"
#include "engine/core/runtime/Scheduler.h"
#include "engine/scene/actions/Action.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/node/Camera.h"
#include "engine/scene/node/ComponentContainer.h"
#include "engine/scene/node/GridBase.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

// Shared by all nodes and raised at each add or reorder, so a later arrival sorts after earlier
// siblings of equal z. It starts at 1 because visit resets a drawn node's order to 0, which places
// drawn nodes before new ones.
uint32_t nodeArrivalCounter = 1;

namespace {

// Degrees to radians, as the node transform has always used it.
constexpr float kRadiansPerDegree = 0.017453292f;

// The children as they are now, each held for the duration of the calls, so that a callback that
// adds or removes siblings neither skips one nor reaches a freed one. An entry that a callback took
// out of this node (its parent is no longer this node) is passed over: its removal gave it what it
// needs, and a hook from here would run a detached node.
// The lists are taken from a store of spare ones and given back, so that the walks made while
// screens come and go allocate nothing once the store holds as many lists as walks nest.
class ChildSnapshot {
public:
    explicit ChildSnapshot(const Array* children) {
        if (!children)
            return;
        std::vector<std::vector<Node*>>& spare = spareLists();
        // Moving a spare list out keeps its capacity. A nested walk takes another spare or starts
        // a new list, so two live snapshots do not share one.
        if (!spare.empty()) {
            m_children = std::move(spare.back());
            spare.pop_back();
        }
        m_children.reserve(children->count());
        for (Object* child : *children) {
            child->retain();
            m_children.push_back(static_cast<Node*>(child));
        }
    }
    ~ChildSnapshot() {
        // Releasing may destroy a child, so the references go before the list is given back to the
        // store.
        for (Node* child : m_children)
            child->release();
        // A snapshot of a node without a child array has no storage worth keeping.
        if (m_children.capacity() > 0) {
            m_children.clear();
            spareLists().push_back(std::move(m_children));
        }
    }
    ChildSnapshot(const ChildSnapshot&) = delete;
    ChildSnapshot& operator=(const ChildSnapshot&) = delete;

    auto begin() const { return m_children.begin(); }
    auto end() const { return m_children.end(); }

private:
    // Scene graphs live on the main thread.
    static std::vector<std::vector<Node*>>& spareLists() {
        static std::vector<std::vector<Node*>> spare;
        return spare;
    }

    // Holds one reference to each child, taken in the constructor and dropped in the destructor.
    std::vector<Node*> m_children;
};

// A child leaving its parent stops running. While the parent runs, the child goes through the whole
// exit; while the parent is itself exiting (it stops running before its children exit), the child
// still owes its onExit. A child that never entered (its parent's onEnter had not reached it) gets
// no exit hooks.
void exitLeavingChild(Node* child, bool parentRunning) {
    if (!child->isRunning())
        return;
    // Same order as a whole exit: the transition hook first, then onExit, which clears m_running.
    if (parentRunning)
        child->onExitTransitionStarted();
    child->onExit();
}

} // namespace

Node::Node() {
    m_componentContainer = new ComponentContainer(this);
    // Either engine hook may return null, so the forwarding methods below check the pointer before
    // each use.
    m_scheduler = engineScheduler();
    if (m_scheduler)
        m_scheduler->retain();
    m_actionManager = engineActionManager();
    if (m_actionManager)
        m_actionManager->retain();
}

Node::~Node() {
    // The components go first: their removal unschedules this node's update, which needs the
    // scheduler.
    m_componentContainer->removeAll();
    delete m_componentContainer;
    if (m_actionManager)
        m_actionManager->release();
    if (m_scheduler)
        m_scheduler->release();
    if (m_camera)
        m_camera->release();
    if (m_grid)
        m_grid->release();
    if (m_shaderProgram)
        m_shaderProgram->release();
    if (m_userObject)
        m_userObject->release();
    if (m_children) {
        // A child held elsewhere can outlive this node, so its parent pointer is cleared before
        // the array goes. No exit or cleanup hooks run here.
        for (Object* child : *m_children)
            static_cast<Node*>(child)->m_parent = nullptr;
        m_children->release();
    }
}

Node* Node::create() {
    return initAndAutorelease(new Node(), [](Node* node) { return node->init(); });
}

void Node::update(float dt) {
    if (!m_componentContainer->isEmpty())
        m_componentContainer->visit(dt);
}

bool Node::init() {
    return true;
}

// Order and simple fields

void Node::setZOrder(int32_t zOrder) {
    storeZOrder(zOrder);
    // Reordering also gives a new arrival order, so setting the same z again still moves the node
    // after its siblings of equal z at the next sort.
    if (m_parent)
        m_parent->reorderChild(this, zOrder);
}

// Stores the value and nothing else. reorderChild uses it, since calling setZOrder from there
// would recurse.
void Node::storeZOrder(int32_t zOrder) {
    m_zOrder = zOrder;
}

int32_t Node::getZOrder() const {
    return m_zOrder;
}

void Node::setVertexZ(float vertexZ) {
    // The transform is not marked dirty: transform() writes this value into the matrix at each
    // draw, outside the cached affine transform.
    m_vertexZ = vertexZ;
}

float Node::getVertexZ() const {
    return m_vertexZ;
}

void Node::setScaleX(float scaleX) {
    m_scaleX = scaleX;
    markTransformDirty();
}

float Node::getScaleX() const {
    return m_scaleX;
}

void Node::setScaleY(float scaleY) {
    m_scaleY = scaleY;
    markTransformDirty();
}

float Node::getScaleY() const {
    return m_scaleY;
}

void Node::setScaleXY(float scaleX, float scaleY) {
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    markTransformDirty();
}

void Node::setScale(float scale) {
    m_scaleX = scale;
    m_scaleY = scale;
    markTransformDirty();
}

// Reads the horizontal scale alone, so it describes the node only while both scales are equal.
float Node::getScale() const {
    return m_scaleX;
}

void Node::setPositionXY(float x, float y) {
    setPosition(Point(x, y));
}

// The other position setters all come through here, so storing the value and marking the transform
// happen in one place.
void Node::setPosition(const Point& position) {
    m_position = position;
    markTransformDirty();
}

void Node::getPositionXY(float* x, float* y) const {
    *x = m_position.x;
    *y = m_position.y;
}

const Point& Node::getPosition() const {
    return m_position;
}

void Node::setPositionX(float x) {
    setPosition(Point(x, m_position.y));
}

float Node::getPositionX() const {
    return m_position.x;
}

void Node::setPositionY(float y) {
    setPosition(Point(m_position.x, y));
}

float Node::getPositionY() const {
    return m_position.y;
}

bool Node::isTransformDirty() const {
    return m_transformDirty;
}

// Returns the cache as it stands, which is out of date while isTransformDirty is true;
// getNodeToParentTransform rebuilds it first.
const AffineTransform& Node::getCachedTransform() const {
    return m_transform;
}

void Node::setSkewX(float degrees) {
    m_skewX = degrees;
    markTransformDirty();
}

float Node::getSkewX() const {
    return m_skewX;
}

void Node::setSkewY(float degrees) {
    m_skewY = degrees;
    markTransformDirty();
}

float Node::getSkewY() const {
    return m_skewY;
}

void Node::setStretchFactor(float factor) {
    m_stretchFactor = factor;
    markTransformDirty();
}

void Node::setStretchAxis(const Point& axis) {
    m_stretchAxis = axis;
    markTransformDirty();
}

void Node::setAnchorPoint(const Point& anchor) {
    if (anchor.equals(m_anchorPoint))
        return;
    m_anchorPoint = anchor;
    // The anchor is a fraction of the content size: (0.5, 0.5) on a 200 by 100 node gives the
    // point (100, 50). setContentSize must redo this product when the size changes.
    m_anchorPointInPoints = Point(m_contentSize.width * anchor.x, m_contentSize.height * anchor.y);
    markTransformDirty();
}

const Point& Node::getAnchorPoint() const {
    return m_anchorPoint;
}

const Point& Node::getAnchorPointInPoints() const {
    return m_anchorPointInPoints;
}

void Node::setContentSize(const Size& size) {
    if (size.equals(m_contentSize))
        return;
    m_contentSize = size;
    m_anchorPointInPoints = Point(size.width * m_anchorPoint.x, size.height * m_anchorPoint.y);
    markTransformDirty();
}

const Size& Node::getContentSize() const {
    return m_contentSize;
}

void Node::setVisible(bool visible) {
    m_visible = visible;
}

bool Node::isVisible() const {
    return m_visible;
}

void Node::setRotation(float degrees) {
    // Equal angles give an ordinary rotation; different ones slant the node, because each angle
    // turns one of its axes.
    m_rotationX = degrees;
    m_rotationY = degrees;
    markTransformDirty();
}

float Node::getRotation() const {
    return m_rotationX;
}

void Node::setRotationX(float degrees) {
    m_rotationX = degrees;
    markTransformDirty();
}

float Node::getRotationX() const {
    return m_rotationX;
}

void Node::setRotationY(float degrees) {
    m_rotationY = degrees;
    markTransformDirty();
}

float Node::getRotationY() const {
    return m_rotationY;
}

void Node::setArrivalOrder(uint32_t order) {
    m_arrivalOrder = order;
}

uint32_t Node::getArrivalOrder() const {
    return m_arrivalOrder;
}

void Node::setGLStateFlags(int32_t flags) {
    m_glStateFlags = flags;
}

int32_t Node::getGLStateFlags() const {
    return m_glStateFlags;
}

void Node::setIgnoreAnchorForPosition(bool ignore) {
    if (ignore == m_ignoreAnchorForPosition)
        return;
    m_ignoreAnchorForPosition = ignore;
    markTransformDirty();
}

bool Node::isIgnoreAnchorForPosition() const {
    return m_ignoreAnchorForPosition;
}

// Children

void Node::addChildWithZAndTag(Node* child, int32_t zOrder, int32_t tag) {
    if (!child)
        return;
    // The array is created with the first child, so a leaf node carries none and other methods
    // must allow for null.
    if (!m_children) {
        m_children = new Array();
        m_children->initWithCapacity(4);
    }
    // New children go to the end of the array whatever their z; the flag makes the next visit sort
    // them into place.
    m_reorderChildDirty = true;
    m_children->addObject(child);
    child->storeZOrder(zOrder);
    child->setTag(tag);
    child->setParent(this);
    child->setArrivalOrder(nodeArrivalCounter++);
    // The parent's own enter hooks have already begun, so the child gets both here. They come last
    // because they may rely on the parent, tag and order set above.
    if (m_running) {
        child->onEnter();
        child->onEnterTransitionFinished();
    }
}

void Node::addChildWithZ(Node* child, int32_t zOrder) {
    if (child)
        addChildWithZAndTag(child, zOrder, child->getTag());
}

void Node::addChild(Node* child) {
    if (child)
        addChildWithZAndTag(child, child->getZOrder(), child->getTag());
}

// Looks at direct children only and returns the first match in array order, so with duplicate tags
// a sort can change which one is found.
Node* Node::findChildByTag(int32_t tag) const {
    if (!m_children)
        return nullptr;
    for (Object* object : *m_children) {
        auto* child = static_cast<Node*>(object);
        if (child && child->m_tag == tag)
            return child;
    }
    return nullptr;
}

Array* Node::getChildren() const {
    return m_children;
}

uint32_t Node::getChildCount() const {
    return m_children ? m_children->count() : 0;
}

void Node::setParent(Node* parent) {
    m_parent = parent;
}

Node* Node::getParent() const {
    return m_parent;
}

void Node::removeFromParent() {
    removeFromParentWithCleanup(true);
}

void Node::removeFromParentWithCleanup(bool cleanup) {
    if (m_parent)
        m_parent->removeChildWithCleanup(this, cleanup);
}

void Node::removeChildWithCleanup(Node* child, bool cleanup) {
    // The membership check makes removing a null or a node that is not a child do nothing, so
    // another parent's child does not get this node's exit hooks.
    if (m_children && child && m_children->containsObject(child))
        detachChild(child, cleanup);
}

void Node::removeChild(Node* child) {
    removeChildWithCleanup(child, true);
}

void Node::removeChildByTagWithCleanup(int32_t tag, bool cleanup) {
    if (Node* child = findChildByTag(tag))
        removeChildWithCleanup(child, cleanup);
}

void Node::removeChildByTag(int32_t tag) {
    removeChildByTagWithCleanup(tag, true);
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    if (!m_children || m_children->count() == 0)
        return;
    {
        // The walk uses a snapshot because exit and cleanup hooks may add or remove children while
        // it runs.
        ChildSnapshot children(m_children);
        for (Node* child : children) {
            // A sibling that an earlier child's hooks took out has had its hooks.
            if (child->m_parent != this)
                continue;
            exitLeavingChild(child, m_running);
            if (cleanup)
                child->cleanup();
            child->setParent(nullptr);
        }
    }
    m_children->removeAllObjects();
}

void Node::detachChild(Node* child, bool cleanup) {
    // Removing the child from the array may drop its last other reference, so it is held until the
    // end of the method.
    child->retain();
    exitLeavingChild(child, m_running);
    if (cleanup)
        child->cleanup();
    child->setParent(nullptr);
    if (m_children) {
        // A node is a child once, most often one of the last added, or (children sorted by z, as the
        // world's layers keep them) one of the first: searched from both ends at once.
        uint32_t front = 0;
        uint32_t back = m_children->count();
        // With five children the indexes are tried in the order 4, 0, 3, 1, 2. If a hook has
        // already taken the child out, the two ends meet and nothing is removed.
        while (front < back) {
            if (m_children->objectAtIndex(back - 1) == child) {
                m_children->removeObjectAtIndex(back - 1);
                break;
            }
            --back;
            if (front < back && m_children->objectAtIndex(front) == child) {
                m_children->removeObjectAtIndex(front);
                break;
            }
            ++front;
        }
    }
    child->release();
}

void Node::reorderChild(Node* child, int32_t zOrder) {
    if (!child)
        return;
    // Nothing moves yet: the array is sorted at the next visit, so a walk over the children in
    // progress is not disturbed.
    m_reorderChildDirty = true;
    child->setArrivalOrder(nodeArrivalCounter++);
    child->storeZOrder(zOrder);
}

void Node::sortChildren() {
    if (!m_reorderChildDirty)
        return;
    // Cleared before the sort; adding or reordering a child sets it again.
    m_reorderChildDirty = false;
    if (!m_children)
        return;
    // A stable insertion sort by z-order, then arrival order: cheap on an array that is almost sorted.
    Object** items = m_children->begin();
    const uint32_t count = m_children->count();
    // With z values 0, 3, 1 the last pass shifts 3 one slot right, stops at 0 and puts 1 between
    // them.
    for (uint32_t i = 1; i < count; ++i) {
        auto* moving = static_cast<Node*>(items[i]);
        uint32_t j = i;
        while (j > 0) {
            auto* before = static_cast<Node*>(items[j - 1]);
            // Full ties do not count as lower, so siblings whose order visit has reset to 0 keep
            // their places in the array.
            bool lower =
                moving->m_zOrder < before->m_zOrder ||
                (moving->m_zOrder == before->m_zOrder && moving->m_arrivalOrder < before->m_arrivalOrder);
            if (!lower)
                break;
            items[j] = before;
            --j;
        }
        items[j] = moving;
    }
}

int32_t Node::getTag() const {
    return m_tag;
}

void Node::setTag(int32_t tag) {
    m_tag = tag;
}

void* Node::getUserData() const {
    return m_userData;
}

void Node::setUserData(void* data) {
    // Kept as a bare pointer, neither retained nor freed here, unlike the user object; whoever
    // sets it must keep it valid while it is used.
    m_userData = data;
}

Object* Node::getUserObject() const {
    return m_userObject;
}

void Node::setUserObject(Object* object) {
    assignRetained(m_userObject, object);
}

GLProgram* Node::getShaderProgram() const {
    return m_shaderProgram;
}

void Node::setShaderProgram(GLProgram* program) {
    assignRetained(m_shaderProgram, program);
}

Camera* Node::getCamera() {
    // Created on first request, so a node whose camera nobody asked for skips the camera step in
    // transform(). The destructor releases it.
    if (!m_camera)
        m_camera = new Camera();
    return m_camera;
}

bool Node::isRunning() const {
    return m_running;
}

// Lifecycle

void Node::onEnter() {
    // Set before the children enter, so a child added by one of their hooks is entered by
    // addChildWithZAndTag.
    m_running = true;
    {
        ChildSnapshot children(m_children);
        // The running check passes over a child that a hook removed and added again during the
        // walk: adding it already entered it.
        for (Node* child : children)
            if (child->m_parent == this && !child->m_running)
                child->onEnter();
    }
    // Starts the timers and actions that were added while the node was not running or paused by
    // onExit.
    if (m_scheduler)
        m_scheduler->resumeTarget(this);
    if (m_actionManager)
        m_actionManager->resumeTarget(this);
}

void Node::onEnterTransitionFinished() {
    ChildSnapshot children(m_children);
    for (Node* child : children)
        if (child->m_parent == this)
            child->onEnterTransitionFinished();
}

void Node::onExitTransitionStarted() {
    ChildSnapshot children(m_children);
    for (Node* child : children)
        if (child->m_parent == this)
            child->onExitTransitionStarted();
}

void Node::onExit() {
    // Only paused, not removed: a node taken out without cleanup carries on with its timers and
    // actions when it enters again.
    if (m_scheduler)
        m_scheduler->pauseTarget(this);
    if (m_actionManager)
        m_actionManager->pauseTarget(this);
    // Cleared before the children exit, so a child added by one of their hooks does not enter
    // under a parent that is leaving.
    m_running = false;
    ChildSnapshot children(m_children);
    for (Node* child : children)
        if (child->m_parent == this)
            child->onExit();
}

// Drops the timers and actions of the whole subtree for good. A node added again after this must
// schedule them anew.
void Node::cleanup() {
    if (m_actionManager)
        m_actionManager->removeAllActionsFromTarget(this);
    if (m_scheduler)
        m_scheduler->unscheduleAllForTarget(this);
    ChildSnapshot children(m_children);
    for (Node* child : children)
        if (child->m_parent == this)
            child->cleanup();
}

GridBase* Node::getGrid() const {
    return m_grid;
}

void Node::setGrid(GridBase* grid) {
    assignRetained(m_grid, grid);
}

// Drawing

void Node::draw() {}

void Node::visit() {
    // Hiding a node hides its whole subtree, since its children are reached only from here.
    if (!m_visible)
        return;
    // The matrix is saved before the grid and the transform change it, and the pop at the end
    // undoes both.
    pushMatrix();
    GridBase* grid = beginGridVisit(false);
    transform();
    if (m_children && m_children->count() > 0) {
        sortChildren();
        uint32_t i = 0;
        // The count is read again at every step: a child's draw may add or remove siblings.
        for (; i < m_children->count(); ++i) {
            auto* child = static_cast<Node*>(m_children->objectAtIndex(i));
            // Depends on the sort above. With z values -2, -1, 0, 5 the first two children are
            // drawn behind the node, then the node, then the other two in front.
            if (!child || child->m_zOrder >= 0)
                break;
            child->visit();
        }
        draw();
        for (; i < m_children->count(); ++i)
            if (auto* child = static_cast<Node*>(m_children->objectAtIndex(i)))
                child->visit();
    } else {
        draw();
    }
    // The parent's array now holds this node in its sorted place, so the arrival order is no
    // longer needed; at 0 it stays ahead of new siblings with the same z.
    m_arrivalOrder = 0;
    endGridVisit(grid);
    popMatrix();
}

GridBase* Node::beginGridVisit(bool withAncestors) {
    // Held for the drawing: a child's draw may replace the grid.
    GridBase* grid = m_grid && m_grid->isActive() ? m_grid : nullptr;
    if (grid) {
        grid->retain();
        grid->beforeDraw();
        // beforeDraw loaded the identity, which dropped the ancestors' transforms from the matrix;
        // a caller that needs them has them applied again here.
        if (withAncestors)
            transformAncestors();
    }
    return grid;
}

void Node::endGridVisit(GridBase* grid) {
    if (!grid)
        return;
    // Works on the grid that beginGridVisit returned, not on m_grid, so the calls still pair up if
    // the grid was replaced during drawing.
    grid->afterDraw(this);
    grid->release();
}

void Node::transform() {
    Matrix4 matrix;
    affineTransformToMatrix(getNodeToParentTransform(), &matrix);
    // Element 14 is the z translation of the column-major matrix, which a flat affine transform
    // cannot carry.
    matrix.m[14] = m_vertexZ;
    multiplyMatrix(&matrix);
    // With an active grid the camera is left to GridBase::afterDraw; applying it here too would
    // move the picture twice.
    if (m_camera && !(m_grid && m_grid->isActive())) {
        const bool moveToAnchor = !m_anchorPointInPoints.equals(Point(0.0f, 0.0f));
        if (moveToAnchor)
            translateMatrix(m_anchorPointInPoints.x, m_anchorPointInPoints.y, 0.0f);
        m_camera->locate();
        if (moveToAnchor)
            translateMatrix(-m_anchorPointInPoints.x, -m_anchorPointInPoints.y, 0.0f);
    }
}

void Node::transformAncestors() {
    if (!m_parent)
        return;
    // The recursion reaches the root first, so the matrices multiply from the outermost ancestor
    // inwards. This node's own transform is left to the caller.
    m_parent->transformAncestors();
    m_parent->transform();
}

// Boxes

Rect Node::getBoundingBox() {
    Rect content(0.0f, 0.0f, m_contentSize.width, m_contentSize.height);
    // The result is in the parent's space, with position, scale, rotation, skew and stretch
    // applied.
    return rectApplyAffineTransform(content, getNodeToParentTransform());
}

Size Node::getContentSizeWithChildren() {
    Size size = m_contentSize;
    if (!m_children)
        return size;
    // Takes the largest width and height separately and ignores the children's positions and
    // scales: a 100 by 20 node with a 40 by 50 child gives 100 by 50.
    for (Object* object : *m_children) {
        Size childSize = static_cast<Node*>(object)->getContentSizeWithChildren();
        if (childSize.width > size.width)
            size.width = childSize.width;
        if (childSize.height > size.height)
            size.height = childSize.height;
    }
    return size;
}

Rect Node::getBoundingBoxWithChildren(bool childrenOnly) {
    Rect own = getBoundingBox();
    float minX = own.getMinX();
    float maxX = own.getMaxX();
    float minY = own.getMinY();
    float maxY = own.getMaxY();
    if (m_children) {
        for (uint32_t i = 0; i < m_children->count(); ++i) {
            Rect box = static_cast<Node*>(m_children->objectAtIndex(i))->getBoundingBoxWithChildren(false);
            // The first child's box replaces the node's own instead of joining it. A node without
            // children still returns its own box.
            if (childrenOnly && i == 0) {
                minX = box.getMinX();
                maxX = box.getMaxX();
                minY = box.getMinY();
                maxY = box.getMaxY();
                continue;
            }
            minX = std::min(minX, box.getMinX());
            maxX = std::max(maxX, box.getMaxX());
            minY = std::min(minY, box.getMinY());
            maxY = std::max(maxY, box.getMaxY());
        }
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// Scheduler and actions

void Node::setActionManager(ActionManager* manager) {
    if (manager == m_actionManager)
        return;
    // Actions are not carried over: they are removed from the old manager, which would otherwise
    // go on running them on this node.
    if (m_actionManager)
        m_actionManager->removeAllActionsFromTarget(this);
    assignRetained(m_actionManager, manager);
}

ActionManager* Node::getActionManager() const {
    return m_actionManager;
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == m_scheduler)
        return;
    // Timers stay with the old scheduler's bookkeeping, so they are dropped first and must be
    // scheduled again on the new one.
    if (m_scheduler)
        m_scheduler->unscheduleAllForTarget(this);
    assignRetained(m_scheduler, scheduler);
}

Scheduler* Node::getScheduler() const {
    return m_scheduler;
}

void Node::updateTransform() {
    if (!m_children)
        return;
    for (Object* child : *m_children)
        static_cast<Node*>(child)->updateTransform();
}

// Transforms

AffineTransform Node::getNodeToParentTransform() {
    if (!m_transformDirty)
        return m_transform;

    float x = m_position.x;
    float y = m_position.y;
    const float ax = m_anchorPointInPoints.x;
    const float ay = m_anchorPointInPoints.y;
    const bool hasAnchor = !m_anchorPointInPoints.equals(zeroPoint);
    // Adding the anchor here cancels its subtraction below. At position 10 with an anchor offset
    // of 50, unscaled and unrotated, x goes to 60 and back to 10, so the position places the
    // origin.
    if (m_ignoreAnchorForPosition) {
        x += ax;
        y += ay;
    }

    float cx = 1.0f;
    float sx = 0.0f;
    float cy = 1.0f;
    float sy = 0.0f;
    if (m_rotationX != 0.0f || m_rotationY != 0.0f) {
        // The negated angle makes positive degrees turn clockwise with y pointing up: at 90 the
        // node's x axis points down.
        const float rx = -m_rotationX * kRadiansPerDegree;
        const float ry = -m_rotationY * kRadiansPerDegree;
        cx = std::cos(rx);
        sx = std::sin(rx);
        cy = std::cos(ry);
        sy = std::sin(ry);
    }

    const bool needsSkew = m_skewX != 0.0f || m_skewY != 0.0f;
    const float f = m_stretchFactor;
    // Without stretch and skew the anchor offset goes straight into the translation.
    const bool plain = f == 1.0f && !needsSkew;
    if (plain && hasAnchor) {
        // Subtracts the rotated and scaled anchor so that the anchor lands on the position. At
        // position 100, anchor offset 50 and scale 2, x becomes 0, and the anchor is drawn at 0 +
        // 2 * 50 = 100.
        x += -cy * ax * m_scaleX + sx * ay * m_scaleY;
        y -= sy * ax * m_scaleX + cx * ay * m_scaleY;
    }

    // The y rotation turns the node's horizontal axis and the x rotation its vertical one.
    AffineTransform t{cy * m_scaleX, sy * m_scaleX, -sx * m_scaleY, cx * m_scaleY, x, y};
    if (!plain) {
        AffineTransform before;
        AffineTransform skew{
            1.0f, std::tan(m_skewY * kRadiansPerDegree), std::tan(m_skewX * kRadiansPerDegree), 1.0f, 0.0f,
            0.0f};
        if (f != 1.0f) {
            const float ux = m_stretchAxis.x;
            const float uy = m_stretchAxis.y;
            // With factor 2 and axis (1, 0), m is 1 and g is -0.5: widths double and heights
            // halve, so the area stays the same. The axis must have length 1 and the factor must
            // not be 0, as its reciprocal is taken.
            const float m = f - 1.0f;
            const float g = 1.0f / f - 1.0f;
            // Along the axis by f, then across it by 1 / f.
            AffineTransform along{1.0f + m * ux * ux, m * ux * uy, m * ux * uy,
                                  1.0f + m * uy * uy, 0.0f,        0.0f};
            AffineTransform across{1.0f + g * uy * uy, -g * ux * uy, -g * ux * uy,
                                   1.0f + g * ux * ux, 0.0f,         0.0f};
            before = affineTransformConcat(along, across);
            if (needsSkew)
                before = affineTransformConcat(before, skew);
        } else {
            before = skew;
        }
        // Stretch and skew act in the node's own space, before scale, rotation and position.
        t = affineTransformConcat(before, t);
        // The anchor is subtracted ahead of stretch and skew, since these move it as well and the
        // plain formula above covers only scale and rotation.
        if (hasAnchor)
            t = affineTransformTranslate(t, -ax, -ay);
    }

    m_transform = t;
    m_transformDirty = false;
    return t;
}

AffineTransform Node::getParentToNodeTransform() {
    // The inverse has a flag of its own, so nodes that are only drawn do not pay for the
    // inversion.
    if (m_inverseDirty) {
        m_inverse = affineTransformInvert(getNodeToParentTransform());
        m_inverseDirty = false;
    }
    return m_inverse;
}

AffineTransform Node::getNodeToWorldTransform() {
    AffineTransform t = getNodeToParentTransform();
    // Each ancestor's transform is applied after those below it, up to the root. Cameras and
    // vertex z play no part, so the result can differ from what is drawn.
    for (Node* ancestor = m_parent; ancestor; ancestor = ancestor->m_parent)
        t = affineTransformConcat(t, ancestor->getNodeToParentTransform());
    return t;
}

AffineTransform Node::getWorldToNodeTransform() {
    return affineTransformInvert(getNodeToWorldTransform());
}

bool Node::addComponent(Component* component) {
    return m_componentContainer->add(component);
}

bool Node::removeComponent(Component* component) {
    return m_componentContainer->remove(component);
}

bool Node::removeComponentByName(const std::string& name) {
    return m_componentContainer->removeByName(name);
}

void Node::removeAllComponents() {
    m_componentContainer->removeAll();
}

void Node::onRenderAttach() {}

void Node::onRenderDetach() {}

Point Node::convertToNodeSpace(const Point& worldPoint) {
    // Each call walks to the root and inverts the product; for many points, get the transform once
    // and apply it to each.
    return pointApplyAffineTransform(worldPoint, getWorldToNodeTransform());
}

Point Node::convertToWorldSpace(const Point& nodePoint) {
    return pointApplyAffineTransform(nodePoint, getNodeToWorldTransform());
}

Point Node::convertTouchToNodeSpace(Touch* touch) {
    return convertToNodeSpace(touch->getLocation());
}

// Forwarding to the action manager and the scheduler

Action* Node::runAction(Action* action) {
    // An action added to a node that is not running starts paused, and onEnter resumes it. Without
    // a manager the action is returned unused.
    if (m_actionManager)
        m_actionManager->addAction(action, this, !m_running);
    return action;
}

void Node::stopAllActions() {
    if (m_actionManager)
        m_actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (m_actionManager)
        m_actionManager->removeAction(action);
}

void Node::stopActionByTag(int32_t tag) {
    if (m_actionManager)
        m_actionManager->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int32_t tag) {
    return m_actionManager ? m_actionManager->getActionByTag(tag, this) : nullptr;
}

uint32_t Node::numberOfRunningActions() {
    return m_actionManager ? m_actionManager->countActionsOfTarget(this) : 0;
}

void Node::schedule(ScheduleSelector selector) {
    scheduleWithIntervalRepeatDelay(selector, 0.0f, Timer::kRepeatForever, 0.0f);
}

void Node::scheduleWithInterval(ScheduleSelector selector, float seconds) {
    scheduleWithIntervalRepeatDelay(selector, seconds, Timer::kRepeatForever, 0.0f);
}

void Node::scheduleWithIntervalRepeatDelay(ScheduleSelector selector, float seconds, uint32_t repeat,
                                           float delay) {
    // Starts paused unless the node runs, so a timer set up during init waits for onEnter.
    if (m_scheduler)
        m_scheduler->scheduleSelector(selector, this, seconds, repeat, delay, !m_running);
}

void Node::unschedule(ScheduleSelector selector) {
    if (selector && m_scheduler)
        m_scheduler->unscheduleSelector(selector, this);
}

void Node::unscheduleAllSelectors() {
    if (m_scheduler)
        m_scheduler->unscheduleAllForTarget(this);
}

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int32_t priority) {
    // Follows the same pause rule as the selector timers above.
    if (m_scheduler)
        m_scheduler->scheduleUpdateForTarget(this, priority, !m_running);
}

void Node::unscheduleUpdate() {
    if (m_scheduler)
        m_scheduler->unscheduleUpdateForTarget(this);
}

} // namespace engine
