#pragma once

#include "engine/core/base/Object.h"
#include "engine/core/math/AffineTransform.h"
#include "engine/core/math/Point.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Size.h"
#include "engine/core/runtime/Timer.h"

#include <cstdint>
#include <string>

namespace engine {

class Action;
class ActionManager;
class Array;
class Camera;
class Component;
class ComponentContainer;
class GridBase;
class GLProgram;
class Scheduler;
class Touch;

// The next arrival number handed to an added or reordered child; it starts at 1 and only grows.
extern uint32_t nodeArrivalCounter;

// An element of the retained scene graph. A node has a position in its parent's space, an anchor,
// rotation, scale, skew and a squash-and-stretch deformation along an axis, a content size, and an
// ordered list of children drawn by z-order (negative ones below the node, the others above it;
// equal z-orders in the order they arrived). Between onEnter and onExit it is running: its timers
// and actions run, and children added to it enter with it.
//
// The transform to the parent is computed only after a setter changed something it depends on, and
// its inverse only when asked for; children are sorted only after an addition or a reorder.
class Node : public Object {
public:
    Node();
    ~Node() override;

    // A new autoreleased node, or null when init fails.
    static Node* create();

    // The per-frame update with the elapsed seconds: the components' updates.
    void update(float dt) override;
    virtual bool init();

    // Stores the z-order and asks the parent to reorder this node, which puts it after its equal
    // siblings even when the value did not change.
    virtual void setZOrder(int32_t zOrder);
    virtual void storeZOrder(int32_t zOrder);
    virtual int32_t getZOrder() const;
    // Written into the z translation of the node's matrix; does not change the 2D transform.
    virtual void setVertexZ(float vertexZ);
    virtual float getVertexZ() const;
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const;
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const;
    virtual void setScaleXY(float scaleX, float scaleY);
    virtual void setScale(float scale);
    // The x scale.
    virtual float getScale() const;
    // The other position setters all end in setPosition, so an override of it sees every change.
    virtual void setPositionXY(float x, float y);
    virtual void setPosition(const Point& position);
    virtual void getPositionXY(float* x, float* y) const;
    virtual const Point& getPosition() const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const;
    virtual void setPositionY(float y);
    virtual float getPositionY() const;
    virtual bool isTransformDirty() const;
    // The last computed transform to the parent, stale while the transform is dirty.
    virtual const AffineTransform& getCachedTransform() const;
    virtual void setSkewX(float degrees);
    virtual float getSkewX() const;
    virtual void setSkewY(float degrees);
    virtual float getSkewY() const;
    // Stretches the node by the factor along the stretch axis and by its inverse across it.
    virtual void setStretchFactor(float factor);
    // The direction of the stretch; used as given, not normalised.
    virtual void setStretchAxis(const Point& axis);
    // Normalised: (0, 0) is the bottom left of the content, (1, 1) its top right.
    virtual void setAnchorPoint(const Point& anchor);
    virtual const Point& getAnchorPoint() const;
    virtual const Point& getAnchorPointInPoints() const;
    virtual void setContentSize(const Size& size);
    virtual const Size& getContentSize() const;
    // An invisible node and its subtree are not drawn; their timers and actions still run.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const;
    // Degrees, clockwise on screen. setRotation sets both rotations; getRotation returns x.
    virtual void setRotation(float degrees);
    virtual float getRotation() const;
    virtual void setRotationX(float degrees);
    virtual float getRotationX() const;
    virtual void setRotationY(float degrees);
    virtual float getRotationY() const;
    virtual void setArrivalOrder(uint32_t order);
    virtual uint32_t getArrivalOrder() const;
    virtual void setGLStateFlags(int32_t flags);
    virtual int32_t getGLStateFlags() const;
    // When set, the position places the node's origin rather than its anchor point.
    virtual void setIgnoreAnchorForPosition(bool ignore);
    virtual bool isIgnoreAnchorForPosition() const;

    // Appends the child with the z-order and tag; a running node makes it enter at once. A child
    // that already has a parent is not refused: callers remove it from the old parent first.
    virtual void addChildWithZAndTag(Node* child, int32_t zOrder, int32_t tag);
    virtual void addChildWithZ(Node* child, int32_t zOrder);
    virtual void addChild(Node* child);
    virtual Node* findChildByTag(int32_t tag) const;
    // Null before the first child was added.
    virtual Array* getChildren() const;
    virtual uint32_t getChildCount() const;
    virtual void setParent(Node* parent);
    virtual Node* getParent() const;
    virtual void removeFromParent();
    virtual void removeFromParentWithCleanup(bool cleanup);
    virtual void removeChildWithCleanup(Node* child, bool cleanup);
    virtual void removeChild(Node* child);
    virtual void removeChildByTagWithCleanup(int32_t tag, bool cleanup);
    virtual void removeChildByTag(int32_t tag);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // Gives the child the z-order and the next arrival number, and sorts the children before the
    // next draw.
    virtual void reorderChild(Node* child, int32_t zOrder);
    virtual void sortChildren();
    // A grid effect draws the node through a framebuffer while it is active. Retained.
    virtual GridBase* getGrid() const;
    virtual void setGrid(GridBase* grid);
    virtual int32_t getTag() const;
    virtual void setTag(int32_t tag);
    virtual void* getUserData() const;
    virtual void setUserData(void* data);
    virtual Object* getUserObject() const;
    virtual void setUserObject(Object* object);
    virtual GLProgram* getShaderProgram() const;
    virtual void setShaderProgram(GLProgram* program);
    // The node's camera, made at the first call; it views the node around its anchor.
    virtual Camera* getCamera();
    virtual bool isRunning() const;

    // The subtree joins the running scene: timers and actions resume.
    virtual void onEnter();
    virtual void onEnterTransitionFinished();
    virtual void onExit();
    virtual void onExitTransitionStarted();
    // Drops the subtree's actions and timers.
    virtual void cleanup();

    // Draws the node itself in its own space; nothing in a plain node.
    virtual void draw();
    // Draws the node and its subtree onto the model-view matrix stack.
    virtual void visit();

    // The content rectangle as an axis-aligned box in the parent's space.
    virtual Rect getBoundingBox();
    // The largest width and height among the node and its descendants, each taken separately.
    virtual Size getContentSizeWithChildren();
    // The node's box united with its children's; with childrenOnly the node's own box is left out
    // (when it has children).
    virtual Rect getBoundingBoxWithChildren(bool childrenOnly);

    // Changing the manager drops the node's actions from the old one; changing the scheduler drops
    // its timers and update from the old one.
    virtual void setActionManager(ActionManager* manager);
    virtual ActionManager* getActionManager() const;
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() const;
    virtual void updateTransform();

    virtual AffineTransform getNodeToParentTransform();
    virtual AffineTransform getParentToNodeTransform();
    virtual AffineTransform getNodeToWorldTransform();
    virtual AffineTransform getWorldToNodeTransform();

    // The node's components (see ComponentContainer).
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(Component* component);
    virtual bool removeComponentByName(const std::string& name);
    virtual void removeAllComponents();

    // Called by the game's render layer just before it adds the node to one of its batches, and just
    // before it removes it.
    virtual void onRenderAttach();
    virtual void onRenderDetach();

    // Takes the child out of the children array: a running child exits first (with
    // onExitTransitionStarted too while this node runs); with cleanup its actions and timers are
    // dropped.
    void detachChild(Node* child, bool cleanup);
    // Multiplies the node's transform onto the current matrix, and then its camera's view (unless a
    // grid effect is active, which applies the camera itself).
    void transform();
    // The transforms of every ancestor, root first.
    void transformAncestors();
    // The active grid effect, held and begun for one visit (null without one); the visit ends it with
    // endGridVisit. Nodes that draw their content themselves (batches, render textures) start the grid
    // with their ancestors' transforms.
    GridBase* beginGridVisit(bool withAncestors);
    void endGridVisit(GridBase* grid);
    Point convertToNodeSpace(const Point& worldPoint);
    Point convertToWorldSpace(const Point& nodePoint);
    Point convertTouchToNodeSpace(Touch* touch);

    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int32_t tag);
    Action* getActionByTag(int32_t tag);
    uint32_t numberOfRunningActions();

    // Selector timers of this node, paused while it is not running.
    void schedule(ScheduleSelector selector);
    void scheduleWithInterval(ScheduleSelector selector, float seconds);
    void scheduleWithIntervalRepeatDelay(ScheduleSelector selector, float seconds, uint32_t repeat,
                                         float delay);
    void unschedule(ScheduleSelector selector);
    void unscheduleAllSelectors();
    // Node::update every frame, at priority 0 or the given one.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int32_t priority);
    void unscheduleUpdate();

protected:
    // Every setter that changes what the transform depends on ends here.
    void markTransformDirty() {
        m_transformDirty = true;
        m_inverseDirty = true;
        onTransformDirty();
    }
    // Called after the transform was marked dirty, for a subclass that keeps something derived from
    // it (a batched sprite's quad); nothing in a plain node.
    virtual void onTransformDirty() {}

    float m_rotationX = 0.0f;
    float m_rotationY = 0.0f;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_vertexZ = 0.0f;
    Point m_position;
    float m_skewX = 0.0f;
    float m_skewY = 0.0f;
    float m_stretchFactor = 1.0f;
    Point m_stretchAxis{0.707f, 0.707f};
    Point m_anchorPointInPoints;
    Point m_anchorPoint;
    Size m_contentSize;
    AffineTransform m_additionalTransform = identityTransform;
    AffineTransform m_transform = identityTransform;
    AffineTransform m_inverse = identityTransform;
    Camera* m_camera = nullptr; // owned
    GridBase* m_grid = nullptr;
    int32_t m_zOrder = 0;
    Array* m_children = nullptr;
    Node* m_parent = nullptr; // not retained
    int32_t m_tag = -1;
    void* m_userData = nullptr;
    Object* m_userObject = nullptr;
    GLProgram* m_shaderProgram = nullptr;
    int32_t m_glStateFlags = 0;
    uint32_t m_arrivalOrder = 0;
    Scheduler* m_scheduler;
    ActionManager* m_actionManager;
    bool m_running = false;
    bool m_transformDirty = true;
    bool m_inverseDirty = true;
    bool m_additionalTransformDirty = false;
    bool m_visible = true;
    bool m_ignoreAnchorForPosition = false;
    bool m_reorderChildDirty = false;
    ComponentContainer* m_componentContainer; // owned
};

} // namespace engine
