#pragma once
// The obstacle definitions and collision shapes of a data folder's "Resources", for the tools that
// build or run levels without the game's start-up: "obstacles.xml" is parsed into its document and
// indexed by id, and "collisionmodels.plist", "common.plist" and "tools.plist" go to the shape cache.
// The text lives as long as the program.
#include "game/objects/obstacles/ObstacleDefinition.h"
#include "game/world/physics/ShapeCache.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "tools/common/XmlFile.h"

#include <filesystem>
#include <string>

namespace tools {

// False (with the reason) when either file is missing or damaged.
inline bool loadObstacleData(const std::filesystem::path& resources, std::string& error) {
    static std::vector<char> text;
    if (!readXmlDocument(resources / "obstacles.xml", text, obstaclesDocument, error)) {
        return false;
    }
    q::storeObstacleDefinitionsRoot();
    GameData* data = GameData::instance();
    data->obstacleDefinitions.clear();
    data->fillObstacleDefinitions();
    // The obstacles' shapes, the common ones with the ground's edge pieces, and the tools' (portals,
    // fans, magnets, ...) as the game loads them.
    for (const char* list : {"collisionmodels.plist", "common.plist", "tools.plist"}) {
        const std::filesystem::path shapes = resources / list;
        if (!ShapeCache::instance().loadBodies(shapes.string(), "")) {
            error = "cannot read the shapes of " + shapes.string();
            return false;
        }
    }
    q::setObstacleAnchorLookup([](const std::string& name, bool mirrored) {
        return ShapeCache::instance().anchorPoint(name, mirrored);
    });
    return true;
}

} // namespace tools
