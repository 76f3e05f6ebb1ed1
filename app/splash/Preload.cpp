// The splash's one-time preparation of what the game's scenes need.
#include "app/splash/SplashScene.h"
#include "game/objects/obstacles/ObstacleDefinition.h"
#include "game/world/physics/ShapeCache.h"
#include "services/gamedata/GameData.h"
#include "services/particles/ParticleEffectRegistry.h"
#include "services/start/StartState.h"

// Runs the splash's blocking preparation in a fixed order, as the first step of the action chain
// that SplashLayer starts, so all of it falls while the first card stands still. Each braced block
// ends its timer's life, so every step is measured alone.
void preloadGameAssets() {
    {
        StartupStepTimer timer("preload: audio");
        GameData::instance()->initSound();
    }
    {
        StartupStepTimer timer("preload: shape cache");
        checkEdgeIds();
        ShapeCache::instance().loadGameBodyLists();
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
