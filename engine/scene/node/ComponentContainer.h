#pragma once

#include <string>

namespace engine {

class Component;
class Dictionary;
class Node;

// A node's components by name. Each node owns one; its dictionary is made at the first add.
class ComponentContainer {
public:
    explicit ComponentContainer(Node* owner) : m_owner(owner) {}
    virtual ~ComponentContainer();
    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    // The component under the name, or null.
    virtual Component* get(const std::string& name) const;
    // Stores the component under its name, makes the node its owner and lets it enter; false (and
    // nothing changed) when the name is taken.
    virtual bool add(Component* component);
    // Lets the component exit and drops it when it is held here; false only before the first add.
    virtual bool remove(Component* component);
    // False when no component has the name.
    virtual bool removeByName(const std::string& name);
    // Every component exits and is dropped; the owner's per-frame update is then unscheduled.
    virtual void removeAll();
    // Every component's update, in the order they were added.
    virtual void visit(float dt);

    bool isEmpty() const;

private:
    void drop(Component* component, const std::string& key);

    Node* m_owner; // not retained
    Dictionary* m_components = nullptr;
};

} // namespace engine
