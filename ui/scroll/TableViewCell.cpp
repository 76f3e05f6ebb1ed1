/*
 * Creates table cells and keeps sortable objects in ascending id order. Insertion, removal and
 * lookup share one linear search that yields an insertion point, so removal and lookup must still
 * compare ids at that position.
 */
#include "ui/scroll/TableViewCell.h"

#include "engine/core/base/Create.h"

namespace engine::ui {

namespace {

// SortableObject does not derive from Object, so reaching it takes a runtime cross-cast; null
// gives null.
SortableObject* sortable(Object* object) {
    return dynamic_cast<SortableObject*>(object);
}

} // namespace

TableViewCell* TableViewCell::create() {
    return initAndAutorelease(new TableViewCell(), [](TableViewCell* cell) { return cell->init(); });
}

SortedObjectArray* SortedObjectArray::create() {
    return initAndAutorelease(new SortedObjectArray(),
                              [](SortedObjectArray* array) { return array->init(); });
}

uint32_t SortedObjectArray::indexOfSortedObject(SortableObject* object) const {
    return object ? indexOfObjectId(object->objectId()) : TableViewCell::kInvalidIndex;
}

uint32_t SortedObjectArray::indexOfObjectId(uint32_t key) const {
    uint32_t previous = 0;
    uint32_t i = 0;
    for (; i < count(); ++i) {
        SortableObject* element = sortable(objectAtIndex(i));
        const uint32_t id = element ? element->objectId() : 0;
        // Stops at an equal id or the first gap that fits: with ids 3, 5 and key 4, it stops at
        // position 1. A key above every id yields count().
        if (id == key || (previous <= key && key < id))
            break;
        previous = id;
    }
    return i;
}

void SortedObjectArray::insertSortedObject(SortableObject* object) {
    auto* asObject = dynamic_cast<Object*>(object);
    if (!asObject)
        return;
    // An object with a duplicate id goes in before the existing one.
    insertObject(asObject, indexOfSortedObject(object));
}

void SortedObjectArray::removeSortedObject(SortableObject* object) {
    if (!object || count() == 0)
        return;
    // Matches by id, not pointer, so the id must be unchanged since insertion.
    const uint32_t index = indexOfSortedObject(object);
    if (index >= count())
        return;
    SortableObject* found = sortable(objectAtIndex(index));
    if (found && found->objectId() == object->objectId())
        removeObjectAtIndex(index);
}

SortableObject* SortedObjectArray::objectWithObjectId(uint32_t id) const {
    if (count() == 0)
        return nullptr;
    const uint32_t index = indexOfObjectId(id);
    if (index >= count())
        return nullptr;
    SortableObject* found = sortable(objectAtIndex(index));
    return found && found->objectId() == id ? found : nullptr;
}

} // namespace engine::ui
