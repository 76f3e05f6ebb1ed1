#include "ui/scroll/TableViewCell.h"

#include "engine/core/base/Create.h"

namespace engine::ui {

namespace {

// A key for look-ups by id.
class SortedKey : public Object, public SortableObject {
public:
    explicit SortedKey(uint32_t id) : m_id(id) {}
    void setObjectId(uint32_t id) override { m_id = id; }
    uint32_t objectId() const override { return m_id; }

private:
    uint32_t m_id;
};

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
    if (!object)
        return TableViewCell::kInvalidIndex;
    const uint32_t key = object->objectId();
    uint32_t previous = 0;
    uint32_t i = 0;
    for (; i < count(); ++i) {
        SortableObject* element = sortable(objectAtIndex(i));
        const uint32_t id = element ? element->objectId() : 0;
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
    insertObject(asObject, indexOfSortedObject(object));
}

void SortedObjectArray::removeSortedObject(SortableObject* object) {
    if (!object || count() == 0)
        return;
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
    auto* key = new SortedKey(id);
    const uint32_t index = indexOfSortedObject(key);
    key->release();
    if (index >= count())
        return nullptr;
    SortableObject* found = sortable(objectAtIndex(index));
    return found && found->objectId() == id ? found : nullptr;
}

} // namespace engine::ui
