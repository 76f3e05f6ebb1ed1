#pragma once

#include "engine/core/base/Object.h"
#include "engine/core/containers/ObjectArray.h"

namespace engine {

// Reference-holding list of objects; the list type of the whole engine.
class Array : public Object {
public:
    Array();
    ~Array() override;

    Object* makeCopy(CopyTarget* target) override;
    void acceptVisitor(DataVisitor& visitor) override;

    static Array* create();
    static Array* createWithCapacity(uint32_t capacity);
    // Objects up to a terminating null; null when the first object is null.
    static Array* createWithObjects(Object* first, ...);
    // A deep copy: each entry is copied.
    static Array* createWithArray(Array* other);

    bool init();
    bool initWithCapacity(uint32_t capacity);

    uint32_t count() const { return m_data->count; }
    uint32_t capacity() const { return m_data->capacity; }
    Object* objectAtIndex(uint32_t index) const { return m_data->items[index]; }
    Object* lastObject() const;
    bool containsObject(const Object* object) const;
    uint32_t indexOfObject(const Object* object) const;

    void addObject(Object* object);
    void insertObject(Object* object, uint32_t index);
    void removeObject(Object* object, bool releaseObject = true);
    void removeObjectAtIndex(uint32_t index, bool releaseObject = true);
    void removeLastObject(bool releaseObject = true);
    void removeAllObjects();
    void replaceObjectAtIndex(uint32_t index, Object* object);

    Object** begin() const { return m_data->items; }
    Object** end() const { return m_data->items + m_data->count; }

private:
    objectArray* m_data;
};

} // namespace engine
