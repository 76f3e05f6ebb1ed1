#pragma once

#include "game/elements/markers/MarkerObject.h"
#include "services/util/XmlAttributes.h"

#include <vector>

namespace q {

// Glues a second object to a first one without a physics joint: every physics step (applyLink) and
// every displayed frame (applyLinkToNodes) the second object is put back where it stood relative
// to the first when the offsets were captured, turned with the first object's rotation since its
// placement unless keepWorldOffset is set. A link with a player's avatar at one end is also
// entered in the world's LinkRegistry, so that it survives the avatar being made anew.
//
// An editor marker: no body and no picture in play.
class LinkerObject : public MarkerObject {
public:
    explicit LinkerObject(World* world);
    LinkerObject(World* world, const Position& position);

    GameObject* clone() const override;
    int32_t typeId() const override { return ObjectType::LinkerObject; }
    std::string name() const override { return "Linker Object"; }
    void setVisible(bool visible) override;
    // Shown as the last setVisible said, whether or not the definitions give the marker a picture:
    // a linker without one still shows its links.
    bool isVisible() const override;
    void reset() override;
    bool canRotate() const override { return false; }
    bool canScale() const override { return false; }
    bool canMirror() const override { return false; }
    bool editorCapabilityA() const override { return false; }
    bool editorCapabilityB() const override { return false; }

    // End 0 is the leading object, end 1 the one that is moved; null empties the end.
    void setLinkedObject(int32_t end, GameObject* object);
    GameObject* linkedObject(int32_t end) const { return end == 0 ? m_firstObject : m_secondObject; }
    // The object at the end leaves the world: the end is emptied; when it was a player's avatar the
    // player's slot is kept, so that the player's next avatar takes the end again.
    void endObjectLeft(int32_t end);
    // The ends whose avatar left take that player's first avatar, if it has one.
    void retieAvatarEnds();
    // Takes the second object's place relative to the first as the link's offsets.
    void captureOffsets();
    // The link rule on the bodies, then on the display nodes.
    void applyLink();
    void applyLinkToNodes();

    // byte active, byte keepWorldOffset, int16 first object, int16 second object. An end that is a
    // player's avatar is written as -2 - its player slot.
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    // Version 1 has no keepWorldOffset byte; later versions read as 2. -2 to -5 name the first
    // avatar of that active player (none when there are fewer players), other negative references
    // are none, and an index beyond the objects read is a damaged record.
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    bool active = true;
    bool keepWorldOffset = false;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float offsetZ = 0.0f;
    float angleOffset = 0.0f;

protected:
    std::string markerShape() const override;

private:
    void build(const Position& position, float angle);
    // The second object placed by the rule through the given accessors.
    template <typename Read, typename Place> void place(bool turn, bool setAngle, Read read, Place placeAt);
    // The end that is a player's avatar (end 0 first), or null.
    GameObject* avatarEnd() const;
    void unregisterAvatarLinks();
    void registerAvatarLinks();

    // "general"/"linker" of tools.xml: "gfx" and "collision".
    XmlNode* m_definition = nullptr;
    GameObject* m_firstObject = nullptr;
    GameObject* m_secondObject = nullptr;
    bool m_shown = true;
    // Per end, the slot of the player whose avatar it holds or held; -1 for none.
    int32_t m_avatarSlot[2] = {-1, -1};
};

// Every linker with both ends captures its offsets (after a level was read, and when the editor
// changes mode).
void captureLinkerOffsets(const std::vector<GameObject*>& linkers);

} // namespace q
