/*
 * Wraps the objectArray functions in a reference-counted list that owns its storage. The static
 * creators pass a new list through initAndAutorelease, so callers must retain a result they want
 * to keep past the pool's next clearing. Edits and searches go straight to the storage functions,
 * while copying walks the entries and copies them one by one.
 */
#include "engine/core/containers/Array.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/DataVisitor.h"

#include <cstdarg>

namespace engine {

// Storage exists from construction on, so the list works without init, and initWithCapacity has to
// free this block before allocating another.
Array::Array() : m_data(objectArrayNew(1)) {}

Array::~Array() {
    objectArrayFree(m_data);
}

Array* Array::create() {
    return initAndAutorelease(new Array(), alreadyInitialised);
}

Array* Array::createWithCapacity(uint32_t capacity) {
    return initAndAutorelease(new Array(), [&](Array* array) { return array->initWithCapacity(capacity); });
}

Array* Array::createWithObjects(Object* first, ...) {
    if (!first)
        return nullptr;
    va_list args;
    va_start(args, first);
    // The lambda runs before initAndAutorelease returns, so args is still open when it is read by
    // reference.
    Array* array = initAndAutorelease(new Array(), [&](Array* a) {
        a->addObject(first);
        while (Object* object = va_arg(args, Object*))
            a->addObject(object);
        return true;
    });
    va_end(args);
    return array;
}

Array* Array::createWithArray(Array* other) {
    return initAndAutorelease(static_cast<Array*>(other->copy()), alreadyInitialised);
}

bool Array::init() {
    return initWithCapacity(1);
}

bool Array::initWithCapacity(uint32_t capacity) {
    objectArrayFree(m_data);
    m_data = objectArrayNew(capacity);
    return true;
}

Object* Array::lastObject() const {
    return m_data->count > 0 ? m_data->items[m_data->count - 1] : nullptr;
}

bool Array::containsObject(const Object* object) const {
    return objectArrayContains(m_data, object);
}

uint32_t Array::indexOfObject(const Object* object) const {
    return objectArrayIndexOf(m_data, object);
}

void Array::addObject(Object* object) {
    objectArrayAppend(m_data, object);
}

void Array::insertObject(Object* object, uint32_t index) {
    objectArrayInsertAt(m_data, object, index);
}

void Array::removeObject(Object* object, bool releaseObject) {
    objectArrayRemoveObject(m_data, object, releaseObject);
}

void Array::removeObjectAtIndex(uint32_t index, bool releaseObject) {
    objectArrayRemoveAt(m_data, index, releaseObject);
}

void Array::removeLastObject(bool releaseObject) {
    // Guards the unsigned subtraction: with a count of 0, count - 1 would wrap to 4294967295.
    if (m_data->count > 0)
        objectArrayRemoveAt(m_data, m_data->count - 1, releaseObject);
}

void Array::removeAllObjects() {
    objectArrayRemoveAll(m_data);
}

void Array::replaceObjectAtIndex(uint32_t index, Object* object) {
    // Replacing index 1 of A, B, C with X first gives A, X, B, C; removing index 2 then leaves A,
    // X, C.
    objectArrayInsertAt(m_data, object, index);
    objectArrayRemoveAt(m_data, index + 1, true);
}

Object* Array::makeCopy(CopyTarget*) {
    auto* result = new Array();
    result->initWithCapacity(m_data->count);
    for (Object* object : *this) {
        // A null entry ends the copy, so entries after it are left out.
        if (!object)
            break;
        Object* copy = object->copy();
        result->addObject(copy);
        // The new list holds its own reference, so the one that copy() handed over is dropped; an
        // object whose class cannot copy gives null here.
        if (copy)
            copy->release();
    }
    return result;
}

void Array::acceptVisitor(DataVisitor& visitor) {
    visitor.visitArray(this);
}

// The typed visit falls back to the plain one unless a visitor overrides it.
void DataVisitor::visitArray(const Array* value) {
    visitObject(value);
}

} // namespace engine
