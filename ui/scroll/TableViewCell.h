#pragma once

#include "engine/core/containers/Array.h"
#include "engine/scene/node/Node.h"

#include <cstdint>

namespace engine::ui {

// An object kept in id order by a SortedObjectArray.
class SortableObject {
public:
    virtual ~SortableObject() = default;
    virtual void setObjectId(uint32_t id) = 0;
    virtual uint32_t objectId() const = 0;
};

// One row (or column) of a table view. Its object id is its index; a cell out of use has the
// invalid index.
class TableViewCell : public Node, public SortableObject {
public:
    static constexpr uint32_t kInvalidIndex = 0xFFFFFFFFu;

    static TableViewCell* create();

    uint32_t getIdx() const { return m_index; }
    void setIdx(uint32_t index) { m_index = index; }
    void reset() { m_index = kInvalidIndex; }
    void setObjectId(uint32_t id) override { m_index = id; }
    uint32_t objectId() const override { return m_index; }

private:
    uint32_t m_index = kInvalidIndex;
};

// An array of sortable objects kept in ascending id order.
class SortedObjectArray : public Array {
public:
    static SortedObjectArray* create();

    // The insertion point of the object's id, which is also the position of an object with that id.
    uint32_t indexOfSortedObject(SortableObject* object) const;
    uint32_t indexOfObjectId(uint32_t id) const;
    void insertSortedObject(SortableObject* object);
    // Removes the element at the object's position when it carries the same id.
    void removeSortedObject(SortableObject* object);
    // The element with the id, or null.
    SortableObject* objectWithObjectId(uint32_t id) const;
};

} // namespace engine::ui
