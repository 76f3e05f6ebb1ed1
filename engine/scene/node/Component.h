#pragma once

#include "engine/core/base/Object.h"

#include <string>

namespace engine {

class Node;

// A named piece of behaviour attached to a node through its component container: it enters when
// added, exits when removed, and is updated with the node's per-frame update.
class Component : public Object {
public:
    explicit Component(std::string name = std::string()) : m_name(std::move(name)) {}

    virtual void onEnter() {}
    virtual void onExit() {}
    void update(float) override {}

    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    // The node that holds the component; not retained.
    Node* getOwner() const { return m_owner; }
    void setOwner(Node* owner) { m_owner = owner; }

private:
    Node* m_owner = nullptr;
    std::string m_name;
};

} // namespace engine
