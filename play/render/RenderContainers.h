#pragma once

#include <map>
#include <memory_resource>
#include <set>
#include <vector>

// The ordered containers of the world render layer and its render state. They take their nodes from
// one pool resource of their owner, which keeps released blocks for the next insertion, so the
// insertions and erasures of every frame allocate nothing once the pool has grown to the world's
// size; clearing a container hands all of its blocks back at once.
namespace world_render {

template <class Key, class Value, class Less = std::less<Key>> using Map = std::pmr::map<Key, Value, Less>;
template <class Key, class Less = std::less<Key>> using Set = std::pmr::set<Key, Less>;
template <class Value> using Vector = std::pmr::vector<Value>;

} // namespace world_render
