/*
 * Registers a creator for each scenery object type, then hands out two static makers and the
 * property handlers that go with them. The creators pass on the world alone and ignore their
 * integer argument, so an object made this way starts with its class's defaults and gets the rest
 * from later calls.
 */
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
    registerObjectCreator(ObjectType::Background,
                          [](World* world, int32_t) { return new Background(world); });
    registerObjectCreator(ObjectType::BlackFiller,
                          [](World* world, int32_t) { return new BlackFiller(world); });
    registerObjectCreator(ObjectType::Eyes, [](World* world, int32_t) { return new Eyes(world); });
    registerObjectCreator(ObjectType::LabelObject,
                          [](World* world, int32_t) { return new LabelObject(world); });
    registerObjectCreator(ObjectType::Toner, [](World* world, int32_t) { return new Toner(world); });
    // These two hooks hold plain function pointers to static functions, so the level container and
    // the world services can ask for a scenery piece or a tint without naming its class.
    LevelContainer::setSceneryPieceMaker(&Background::makeSceneryPiece);
    WorldServices::makeTimeStopOverlay = &Toner::makeTimeStopOverlay;
    installLabelPropertyHandlers();
    installSceneryPropertyHandlers();
}

} // namespace q
