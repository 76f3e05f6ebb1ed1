#include "game/elements/markers/EndPoint.h"

#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/Edge.h"
#include "game/elements/markers/GroupIcon.h"
#include "game/objects/base/ByteBuffer.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/World.h"

namespace q {

int32_t EndPoint::writeRecord(ByteBuffer&, const SaveMap&) const {
    return 0;
}

int32_t EndPoint::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable&, const ObjectSet&) {
    if (version == 1) {
        const float x = buffer.readFloat();
        const float y = buffer.readFloat();
        const float a = buffer.readFloat();
        setPlacementAll(Position{x, y, 0.0f}, a, m_placementScale.x, m_placementScale.y);
    } else if (version != 2) {
        return 1;
    }
    createBody(m_placementPosition, m_placementAngle);
    storePlacementFromBody();
    return buffer.failed() ? 1 : 0;
}

void registerMarkerClasses() {
    registerObjectCreator(ObjectType::Checkpoint, [](int32_t) { return new Checkpoint(); });
    registerObjectCreator(ObjectType::EndPoint, [](int32_t) { return new EndPoint(); });
    registerObjectCreator(ObjectType::LevelBorderMarker, [](int32_t) { return new LevelBorderMarker(); });
    registerObjectCreator(ObjectType::Edge, [](int32_t) { return new Edge(); });
    installEdgePieceMaker();
    installGroupIconMaker();
}

} // namespace q
