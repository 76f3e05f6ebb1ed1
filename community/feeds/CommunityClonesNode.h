#pragma once

namespace engine {
class Node;
class Object;
} // namespace engine

// The node at the top right of the feed list and of a feed's levels: the community's total of
// clones with the leaderboards button (tag 1, its badge and pad icon set) beside it, anchored at its
// top right at the safe area's corner; a count wider than the layout's label is squeezed to fit.
// The owner takes the layout's callbacks. Null when the layout cannot be read.
engine::Node* makeTotalClonesNode(engine::Object* owner, engine::Node*& leaderboardsButton);
