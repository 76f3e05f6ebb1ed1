#pragma once

#include "engine/core/base/TypeInfo.h"
#include "engine/scene/actions/ActionCopy.h"
#include "engine/scene/actions/TimedAction.h"

namespace engine {

class Node;

// An action that does its whole work in one update, with progress 1, at its first step. It is done at
// once, so the action manager steps it exactly once; inside a sequence it runs when the sequence
// reaches it. Copies carry the tag and the duration.
class InstantAction : public ActionWith<InstantAction, TimedAction> {
public:
    void step(float dt) override;
    // An autoreleased copy of this action.
    TimedAction* reverse() override;
};

// Makes the target visible.
class Show : public ActionWith<Show, InstantAction> {
public:
    static Show* create();
    void update(float t) override;
    TimedAction* reverse() override;
};

// Makes the target invisible.
class Hide : public ActionWith<Hide, InstantAction> {
public:
    static Hide* create();
    void update(float t) override;
    TimedAction* reverse() override;
};

// Member functions of a receiver that the call actions can call: without argument, with the action's
// target node, with a stored object. Pass a member of a derived class through static_cast.
using CallFuncSelector = void (Object::*)();
using CallFuncNSelector = void (Object::*)(Node*);
using CallFuncOSelector = void (Object::*)(Object*);

// Calls a member function of a receiver, which it keeps alive until the action is destroyed. The call
// may add and remove actions of any node, including its own target, and may remove nodes.
class CallFunc : public InstantAction {
public:
    static CallFunc* create(Object* receiver, CallFuncSelector callback);

    ~CallFunc() override;
    // Retains the new receiver and releases the old one.
    virtual bool initWithTarget(Object* receiver);
    // Calls the callback, when there is one.
    virtual void execute();

    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;

    Object* getReceiver() const { return m_receiver; }

protected:
    Object* m_receiver = nullptr; // retained
    CallFuncSelector m_callback = nullptr;
};

// Calls the callback with the node that runs the action.
class CallFuncN : public CallFunc, public TypeInfo {
public:
    static CallFuncN* create(Object* receiver, CallFuncNSelector callback);

    virtual bool initWithTargetAndCallback(Object* receiver, CallFuncNSelector callback);
    void execute() override;
    Object* makeCopy(CopyTarget* target) override;
    // The type number of CallFunc.
    uint32_t getClassTypeId() override;

protected:
    CallFuncNSelector m_nodeCallback = nullptr;
};

// Calls the callback with an object that the action keeps alive.
class CallFuncO : public CallFunc, public TypeInfo {
public:
    static CallFuncO* create(Object* receiver, CallFuncOSelector callback, Object* object);

    ~CallFuncO() override;
    virtual bool initWithTargetCallbackAndObject(Object* receiver, CallFuncOSelector callback,
                                                 Object* object);
    void execute() override;
    Object* makeCopy(CopyTarget* target) override;
    // The type number of CallFunc.
    uint32_t getClassTypeId() override;

    Object* getObject() const { return m_object; }

protected:
    CallFuncOSelector m_objectCallback = nullptr;
    Object* m_object = nullptr; // retained
};

} // namespace engine
