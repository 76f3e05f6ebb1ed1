#pragma once

#include "game/objects/core/GameObject.h"

#include <string>

namespace q {

// True in an editor world while the editor edits: neither its test play nor its publish play. False
// without a world.
bool isEditing(const World* world);

// Switches a marker's editor body with its visibility: off when hidden; on when shown in play, and
// while the world is edited only when the marker lies on the edited layer (otherwise it is left as
// it is).
void switchMarkerBody(const World* world, b2Body* body, bool visible, int32_t layer);

// An editor marker: in the editor it has a static body for picking, shaped by its marker shape,
// and an icon sprite; in play it has neither and keeps its transform itself.
class MarkerObject : public GameObject {
public:
    // Keeps the transform; while editing also makes the static body with the fixtures of the
    // marker shape, tagged by the world's body counter.
    void createBody(const Position& position, float angle) override;

protected:
    // Made for its world, where its constructor builds the editor body.
    explicit MarkerObject(World* world) : GameObject(world) {}

    // The shape-cache body that shapes the marker body and anchors the icon.
    virtual std::string markerShape() const = 0;
    // While editing and once the body exists: the icon from the sprite frame at the body's
    // transform, anchored like the marker shape, in the object's layer and draw order.
    void createIcon(const std::string& frame);
};

} // namespace q
