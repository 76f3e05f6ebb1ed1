#pragma once

#include "game/objects/core/GameObject.h"
#include "game/world/sound/ImpactObject.h"
#include "services/util/XmlAttributes.h"

namespace q {

// One piece of the level's floor or ceiling row: a sprite with a matching static body, chosen at
// random from the "edges" definitions of obstacles.xml and mirrored by chance. Hard hits of
// dynamic obstacles, portals and triggers against it go to the world's impact sounds.
class Edge : public GameObject, public ImpactObject {
public:
    // A bare piece for the level reader of the world (null: made on its own); its record gives
    // definition and mirroring.
    explicit Edge(World* world) : GameObject(world) {}
    // A new piece of the world's row starting at x: its left side at x, a ceiling piece hanging
    // from 10 m, a floor piece standing on 0 m turned by a half turn.
    Edge(World* world, float x, bool ceiling);
    ~Edge() override;

    int32_t typeId() const override { return ObjectType::Edge; }
    std::string name() const override { return "Edge"; }
    void createBody(const Position& position, float angle) override;
    void handleContact(GameObject* other, void* record) override;

    Kind impactKind() const override { return Kind::Edge; }
    uint32_t serialNumber() const override { return static_cast<uint32_t>(serial()); }

    // int32 definition id, byte mirrored.
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    // Version 3 as written; version 2 adds float x, y and angle. An id without a definition gives
    // a random piece.
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    // A definition drawn by the "probability" weights with the world's generator (the first
    // without a world); null without definitions.
    static XmlNode* pickRandomDefinition(World* world);
    // The piece's width in metres (its sprite's).
    float width() const;

    XmlNode* definition = nullptr;
    int32_t definitionId = 0;
    bool mirrored = false;

private:
    void createSprite();
    std::string shapeName() const;
    void placeFromBody();
};

// Installs the maker of new edge pieces in the level container.
void installEdgePieceMaker();

} // namespace q
