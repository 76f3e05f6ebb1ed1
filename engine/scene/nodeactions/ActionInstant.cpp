/*
 * Implements the actions that finish in one step. The step ignores the time passed and calls
 * update with 1, where a subclass switches visibility or, for the call actions, goes through the
 * virtual execute to the callback. The call actions differ in the callback they store and the
 * argument they pass, and share the receiver held by CallFunc. Since a sequence drives its
 * children through update, the work sits there and not in step.
 */
#include "engine/scene/nodeactions/ActionInstant.h"

#include "engine/scene/actions/ActionCopy.h"
#include "engine/scene/node/Node.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace engine {

// InstantAction

void InstantAction::step(float) {
    update(1.0f);
}

TimedAction* InstantAction::reverse() {
    // copy hands over a reference the caller owns, so it is given to the autorelease pool; a call
    // action run in reverse thus calls the same callback again.
    return autoreleased(static_cast<TimedAction*>(copy()));
}

// Show and Hide

Show* Show::create() {
    return initAndAutorelease(new Show(), [](Show*) { return true; });
}

void Show::update(float) {
    if (m_target)
        static_cast<Node*>(m_target)->setVisible(true);
}

TimedAction* Show::reverse() {
    // The opposite action, not an undo: the reverse hides the node even if it was visible before
    // Show ran.
    return Hide::create();
}

Hide* Hide::create() {
    return initAndAutorelease(new Hide(), [](Hide*) { return true; });
}

void Hide::update(float) {
    if (m_target)
        static_cast<Node*>(m_target)->setVisible(false);
}

TimedAction* Hide::reverse() {
    return Show::create();
}

// CallFunc

CallFunc* CallFunc::create(Object* receiver, CallFuncSelector callback) {
    return initAndAutorelease(new CallFunc(), [&](CallFunc* action) {
        action->m_callback = callback;
        return action->initWithTarget(receiver);
    });
}

CallFunc::~CallFunc() {
    assignRetained(m_receiver, static_cast<Object*>(nullptr));
}

bool CallFunc::initWithTarget(Object* receiver) {
    assignRetained(m_receiver, receiver);
    return true;
}

void CallFunc::execute() {
    if (m_callback && m_receiver)
        (m_receiver->*m_callback)();
}

Object* CallFunc::makeCopy(CopyTarget* target) {
    CopyTarget own;
    CallFunc* copy = copyObject<CallFunc>(target, own);
    InstantAction::makeCopy(target);
    // Goes through the retaining setter, because the copy releases the receiver in its own
    // destructor; both copies call the same object.
    copy->initWithTarget(m_receiver);
    copy->m_callback = m_callback;
    return copy;
}

void CallFunc::update(float) {
    // Virtual, so the derived call actions need no update of their own.
    execute();
}

namespace {

// The type number of CallFunc, from its readable name "engine::CallFunc", worked out once.
uint32_t callFuncTypeId() {
    static const uint32_t id = [] {
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(CallFunc).name(), nullptr, nullptr, &status);
        // Uses the raw type name if demangling fails; the name is hashed before its buffer is
        // freed.
        const uint32_t hash = classNameHash(status == 0 && name ? name : typeid(CallFunc).name());
        std::free(name);
        return hash;
    }();
    return id;
}

} // namespace

// CallFuncN

CallFuncN* CallFuncN::create(Object* receiver, CallFuncNSelector callback) {
    return initAndAutorelease(new CallFuncN(), [&](CallFuncN* action) {
        return action->initWithTargetAndCallback(receiver, callback);
    });
}

bool CallFuncN::initWithTargetAndCallback(Object* receiver, CallFuncNSelector callback) {
    initWithTarget(receiver);
    // The base's m_callback stays null here; execute is overridden to use this one instead.
    m_nodeCallback = callback;
    return true;
}

void CallFuncN::execute() {
    const CallFuncNSelector callback = m_nodeCallback;
    Object* receiver = m_receiver;
    if (callback && receiver)
        (receiver->*callback)(static_cast<Node*>(m_target));
}

Object* CallFuncN::makeCopy(CopyTarget* target) {
    CopyTarget own;
    CallFuncN* copy = copyObject<CallFuncN>(target, own);
    CallFunc::makeCopy(target);
    copy->initWithTargetAndCallback(m_receiver, m_nodeCallback);
    return copy;
}

uint32_t CallFuncN::getClassTypeId() {
    return callFuncTypeId();
}

// CallFuncO

CallFuncO* CallFuncO::create(Object* receiver, CallFuncOSelector callback, Object* object) {
    return initAndAutorelease(new CallFuncO(), [&](CallFuncO* action) {
        return action->initWithTargetCallbackAndObject(receiver, callback, object);
    });
}

CallFuncO::~CallFuncO() {
    assignRetained(m_object, static_cast<Object*>(nullptr));
}

bool CallFuncO::initWithTargetCallbackAndObject(Object* receiver, CallFuncOSelector callback,
                                                Object* object) {
    initWithTarget(receiver);
    m_objectCallback = callback;
    assignRetained(m_object, object);
    return true;
}

void CallFuncO::execute() {
    const CallFuncOSelector callback = m_objectCallback;
    Object* receiver = m_receiver;
    // Only the callback and receiver are checked, so a null object is passed on as it is.
    if (callback && receiver)
        (receiver->*callback)(m_object);
}

Object* CallFuncO::makeCopy(CopyTarget* target) {
    CopyTarget own;
    CallFuncO* copy = copyObject<CallFuncO>(target, own);
    CallFunc::makeCopy(target);
    copy->initWithTargetCallbackAndObject(m_receiver, m_objectCallback, m_object);
    return copy;
}

uint32_t CallFuncO::getClassTypeId() {
    return callFuncTypeId();
}

} // namespace engine
