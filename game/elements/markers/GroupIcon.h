#pragma once

#include "game/elements/markers/MarkerObject.h"
#include "services/util/XmlAttributes.h"

namespace q {

class ObjectGroup;

// The editor's handle of an object group, kept at the centre of its members; a click on it is a
// click on the group. Never saved, no behaviour in play.
class GroupIcon : public MarkerObject {
public:
    GroupIcon(World* world, ObjectGroup* group, const Position& position, int32_t layer);

    int32_t typeId() const override { return ObjectType::GroupIcon; }
    std::string name() const override { return "Group Icon"; }
    bool canMirror() const override { return false; }

    ObjectGroup* group() const { return m_group; }

protected:
    std::string markerShape() const override;

private:
    // "other"/"group_icon" of tools.xml: "gfx" and "collision".
    XmlNode* m_definition = nullptr;
    ObjectGroup* m_group = nullptr;
};

// Lets every new object group make its icon, added to the world.
void installGroupIconMaker();

} // namespace q
