#pragma once

#include <string>

namespace engine {
class Node;
class Object;
} // namespace engine

// The root node of the layout document `name` (".ccbi" appended unless it ends in it), read by a
// new reader of the shared loader registry with `owner` as the resolver of its handler names and
// the taker of its member nodes, at the window's design size. The reader's resolution scale is set
// to twice the device profile's first. Null for an empty name or a document that cannot be read.
// The caller places and adds the node and finds its parts by child order and tag.
engine::Node* loadLayoutFile(const std::string& name, engine::Object* owner);
