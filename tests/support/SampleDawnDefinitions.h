#pragma once

// The sample data's game definitions with the dawn theme's collision shapes, as the level tests
// read levels against them, and their removal again.
#include "engine/core/files/FileUtils.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/obstacles/ObstacleDefinition.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/GameRegistration.h"
#include "services/gamedata/GameData.h"

#include <gtest/gtest.h>

#include <string>

// Registers the game's object classes and loads the definitions from the folder.
inline ::testing::AssertionResult loadSampleDawnDefinitions(const std::string& folder) {
    q::registerGameLibraries();
    engine::FileUtils::instance()->setSearchPaths({folder + "/"});
    if (!GameData::instance()->load()) {
        return ::testing::AssertionFailure() << GameData::instance()->loadError();
    }
    const struct {
        const char* file;
        const char* prefix;
    } lists[] = {{"collisionmodels.plist", ""},
                 {"common.plist", ""},
                 {"tools.plist", ""},
                 {"collisionmodels-dawn.plist", "dawn-"}};
    for (const auto& list : lists) {
        if (!ShapeCache::instance().loadBodies(list.file, list.prefix)) {
            return ::testing::AssertionFailure() << "no bodies in " << list.file;
        }
    }
    q::storeObstacleDefinitionsRoot();
    return ::testing::AssertionSuccess();
}

inline void unloadSampleDawnDefinitions() {
    q::clearObjectCreators();
    ShapeCache::instance().clear();
    resetGameData();
    engine::FileUtils::purgeFileUtils();
}
