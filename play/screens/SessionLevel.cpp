/*
 * Reads an online session's level into the world, then updates the save and applies the level's
 * name and missions. Parsing comes first, so bytes that fail to parse leave the save untouched.
 */
#include "play/screens/SessionLevel.h"

#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "online/content/LevelStartContent.h"
#include "online/service/OnlineLevel.h"
#include "save/progress/SaveManager.h"
#include "services/bytes/ByteBuffer.h"
#include "services/levels/LevelDatabase.h"

bool loadSessionLevel(World& world, LevelStartContent& online, SaveManager& save, const OnlineLevel& level,
                      ByteBuffer bytes) {
    LevelInfo& info = *world.levelInfo();
    world.m_ambienceVariant = 0;
    world.m_level->levelNumber = level.levelId;
    if (world.parseLevelToPlay(bytes, false) != 0) {
        world.prepareForLevelLoad();
        return false;
    }
    // Set again so that the online id stands whatever the parse put there.
    world.m_level->levelNumber = level.levelId;
    info.setPackId(packIdOfLevel(level.levelId));
    save.setLastPack(info.packId());
    save.setLastLevelIndex(numberOf(level.timeOfDay));
    save.setLastLevel(level.levelId);
    info.setRerun(save.isLevelCompleted(level.levelId));
    online.applyOnlineLevelName(world, info.mode(), level.levelId, level);
    // The short circuit skips the missions outside single player, where the result is true without
    // them.
    return info.mode() != GameMode::SinglePlayer ||
           online.applyOnlineLevelMissions(world, level.levelId, level);
}
