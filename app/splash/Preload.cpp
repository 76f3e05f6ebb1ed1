// The splash's one-time preparation of what the game's scenes need.
#include "app/splash/SplashScene.h"
#include "game/objects/obstacles/ObstacleDefinition.h"
#include "game/world/physics/ShapeCache.h"
#include "services/gamedata/GameData.h"
#include "services/particles/ParticleEffectRegistry.h"
#include "services/start/StartState.h"

namespace {

struct BodyList {
    const char* file;
    const char* prefix;
};
constexpr BodyList kBodyLists[] = {
    {"collisionmodels.plist", ""},
    {"common.plist", ""},
    {"tools.plist", ""},
    {"collisionmodels-dawn.plist", "dawn-"},
    {"collisionmodels-day.plist", "day-"},
    {"collisionmodels-dusk.plist", "dusk-"},
    {"collisionmodels-night.plist", "night-"},
};

} // namespace

void preloadGameAssets() {
    {
        StartupStepTimer timer("preload: audio");
        GameData::instance()->initSound();
    }
    {
        StartupStepTimer timer("preload: shape cache");
        checkEdgeIds();
        ShapeCache& shapes = ShapeCache::instance();
        shapes.clear();
        for (const BodyList& list : kBodyLists)
            shapes.loadBodies(list.file, list.prefix);
    }
    {
        StartupStepTimer timer("preload: definitions");
        q::storeObstacleDefinitionsRoot();
        if (SplashServices::registerPropertyHandlers)
            SplashServices::registerPropertyHandlers();
    }
    {
        StartupStepTimer timer("preload: particle lists");
        ParticleEffectRegistry::instance();
    }
}
