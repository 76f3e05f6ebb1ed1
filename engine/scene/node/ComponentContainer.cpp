/*
 * Stores components in a dictionary keyed by name and drives their life cycle. add() sets the
 * owner, stores the component and then calls onEnter(); the removal methods share drop(), which
 * undoes this in reverse. Component callbacks may change the container, so visit() and removeAll()
 * work from copies instead of a live iteration.
 */
#include "engine/scene/node/ComponentContainer.h"

#include "engine/core/containers/Dictionary.h"
#include "engine/scene/node/Component.h"
#include "engine/scene/node/Node.h"

#include <vector>

namespace engine {

ComponentContainer::~ComponentContainer() {
    if (m_components)
        m_components->release();
}

Component* ComponentContainer::get(const std::string& name) const {
    if (!m_components)
        return nullptr;
    return dynamic_cast<Component*>(m_components->objectForKey(name));
}

bool ComponentContainer::add(Component* component) {
    if (!component)
        return false;
    if (!m_components)
        m_components = new Dictionary();
    if (m_components->objectForKey(component->getName()))
        return false;
    // Owner and dictionary entry are in place before onEnter(), so the component can already use
    // getOwner() and be found by name there.
    component->setOwner(m_owner);
    m_components->setObject(component, component->getName());
    component->onEnter();
    return true;
}

// The exit comes first, while the component is still held; the dictionary's release comes last.
void ComponentContainer::drop(Component* component, const std::string& key) {
    // The extra reference keeps the component alive through the dictionary removal. It also
    // protects the key when the caller passed the component's own name string.
    component->retain();
    component->onExit();
    component->setOwner(nullptr);
    m_components->removeObjectForKey(key);
    component->release();
}

bool ComponentContainer::remove(Component* component) {
    if (!m_components)
        return false;
    for (DictionaryEntry* entry : *m_components) {
        if (entry->object == component) {
            // The key is copied because the entry goes away with the removal, and it is taken from
            // the entry because setName() may have changed the component's name since it was
            // added. The loop must end after the drop, as the dictionary it walks has changed.
            const std::string key = entry->textKey;
            drop(component, key);
            break;
        }
    }
    return true;
}

bool ComponentContainer::removeByName(const std::string& name) {
    Component* component = get(name);
    if (!component)
        return false;
    drop(component, name);
    return true;
}

void ComponentContainer::removeAll() {
    if (!m_components)
        return;
    // The names are collected first, since drop() removes entries and would disturb the iteration.
    // Looking each one up again skips components that an earlier onExit() has already removed.
    std::vector<std::string> keys;
    for (DictionaryEntry* entry : *m_components)
        keys.push_back(entry->textKey);
    for (const std::string& key : keys)
        if (auto* component = dynamic_cast<Component*>(m_components->objectForKey(key)))
            drop(component, key);
    m_components->removeAllObjects();
    m_owner->unscheduleUpdate();
}

void ComponentContainer::visit(float dt) {
    if (!m_components)
        return;
    // Held for the calls, so that an update that removes a component reaches no freed one.
    std::vector<Object*> components;
    for (DictionaryEntry* entry : *m_components) {
        entry->object->retain();
        components.push_back(entry->object);
    }
    for (Object* component : components) {
        // A component removed by an earlier update in this pass is still updated once more, while
        // one added during the pass waits for the next. The release pairs with the retain above
        // and may be the last one.
        component->update(dt);
        component->release();
    }
}

bool ComponentContainer::isEmpty() const {
    return !m_components || m_components->count() == 0;
}

} // namespace engine
