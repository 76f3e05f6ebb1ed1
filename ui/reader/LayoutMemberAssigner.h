#pragma once

#include <string>

namespace engine {
class Node;
class Object;
} // namespace engine

namespace engine::ui {

// Takes named nodes of a document (true when it took the node).
class LayoutMemberAssigner {
public:
    virtual ~LayoutMemberAssigner() = default;
    virtual bool assignMember(Object* target, const std::string& name, Node* node) = 0;
};

} // namespace engine::ui
