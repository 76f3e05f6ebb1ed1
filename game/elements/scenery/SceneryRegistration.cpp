#include "game/elements/scenery/SceneryRegistration.h"

#include "game/elements/scenery/Background.h"
#include "game/elements/scenery/BlackFiller.h"
#include "game/elements/scenery/Eyes.h"
#include "game/elements/scenery/LabelObject.h"
#include "game/elements/scenery/LabelPropertyHandlers.h"
#include "game/elements/scenery/SceneryPropertyHandlers.h"
#include "game/elements/scenery/Toner.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/WorldServices.h"

namespace q {

void registerSceneryClasses() {
    registerObjectCreator(ObjectType::Background, [](World*, int32_t) { return new Background(); });
    registerObjectCreator(ObjectType::BlackFiller, [](World*, int32_t) { return new BlackFiller(); });
    registerObjectCreator(ObjectType::Eyes, [](World*, int32_t) { return new Eyes(); });
    registerObjectCreator(ObjectType::LabelObject, [](World*, int32_t) { return new LabelObject(); });
    registerObjectCreator(ObjectType::Toner, [](World*, int32_t) { return new Toner(); });
    LevelContainer::setSceneryPieceMaker(&Background::makeSceneryPiece);
    WorldServices::makeTimeStopOverlay = &Toner::makeTimeStopOverlay;
    installLabelPropertyHandlers();
    installSceneryPropertyHandlers();
}

} // namespace q
