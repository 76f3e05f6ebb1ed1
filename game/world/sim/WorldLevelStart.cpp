// The road from a level number to a running world: the backdrop load, the start of a level to play,
// the multiplayer start countdown, and a new empty level for the editor.
#include "engine/core/base/EngineLog.h"
#include "engine/core/files/FileUtils.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "services/bytes/ByteBuffer.h"
#include "services/levels/LevelDatabase.h"

#include <optional>
#include <string>

namespace {

// The level's file from the data folder; none when it cannot be read.
std::optional<ByteBuffer> readLevelFile(int32_t levelNumber) {
    const std::string name = "levels/level" + std::to_string(levelNumber) + ".dat";
    std::optional<engine::Data> data = engine::FileUtils::instance()->getFileData(name, "rb");
    if (!data) {
        engine::engineLog("World: the level file %s cannot be read", name.c_str());
        return std::nullopt;
    }
    return ByteBuffer(data->data(), data->size());
}

} // namespace

bool World::loadLevel(int32_t levelNumber) {
    m_menuLevel = true;
    std::optional<ByteBuffer> bytes = readLevelFile(levelNumber);
    if (!bytes) {
        return false;
    }
    if (m_level->load(*bytes, false) != 0) {
        // A read that failed half way leaves the objects it made; the backdrop stays empty instead.
        prepareForLevelLoad();
        return false;
    }
    m_level->levelNumber = levelNumber;
    reset(ResetLevelLoad | ResetNewAttempt);
    applyVisibilityMask(m_visibilityMask);
    setState(PlayState::Playing);
    return true;
}

bool World::startLevel(int32_t levelNumber, int32_t levelIndex, const std::string& name) {
    std::optional<ByteBuffer> bytes = readLevelFile(levelNumber);
    if (!bytes) {
        if (m_screens) {
            m_screens->goToMainMenu();
        }
        return false;
    }
    return startLevelFromData(*bytes, levelNumber, levelIndex, name);
}

bool World::startLevelFromData(ByteBuffer& bytes, int32_t levelNumber, int32_t levelIndex,
                               const std::string& name) {
    if (parseLevelToPlay(bytes, false) != 0) {
        // Nothing of a half-read level runs while the scene fades to the main menu.
        prepareForLevelLoad();
        if (m_screens) {
            m_screens->goToMainMenu();
        }
        return false;
    }
    m_level->levelNumber = levelNumber;
    m_level->setName(name);
    const int32_t packId = packIdOfLevel(levelNumber);
    if (m_levelInfo) {
        m_levelInfo->setLevelIndex(levelIndex);
        m_levelInfo->setPackId(packId);
    }
    if (m_save) {
        m_save->setLastPack(packId);
        m_save->setLastLevelIndex(numberOf(timeOfDayOfLevel(levelNumber)));
        if (!m_levelInfo || m_levelInfo->mode() == GameMode::SinglePlayer) {
            m_save->setLastLevel(levelNumber);
        }
    }
    reset(ResetNewAttempt);
    applyVisibilityMask(m_visibilityMask);
    setState(PlayState::StartScreen);
    return true;
}

void World::startCountdown() {
    m_play.m_countdown = 3.0f;
    if (m_hud) {
        m_hud->showCountdownNumber(3);
        if (m_replayFlags.playing()) {
            m_hud->setControlButtonsVisible(false);
        }
    }
    // The game's shaders are rebuilt by the render layer when it draws the next frame.
    clearFade();
    setState(PlayState::Ready);
}

bool World::wantsCoopCountdown() const {
    if (m_checkpoints.m_index != 0 && !m_levelEntry) {
        return false;
    }
    if (m_levelInfo && m_levelInfo->mode() == GameMode::Coop && m_checkpoints.m_index == 0) {
        const int32_t level = m_level ? m_level->levelNumber : 0;
        if (m_levelInfo->startFlag() && level != 1740 && level != 1756) {
            return false;
        }
        if (!m_levelEntry) {
            return false;
        }
    }
    return m_play.m_state != PlayState::NextLevel;
}

void LevelContainer::newLevel(TimeOfDay timeOfDay) {
    if (!world) {
        return;
    }
    world->clearObjects(true);
    world->createPhysicsWorld();
    if (WorldRenderer* renderer = world->renderLayer()) {
        renderer->resetBloomSettings();
    }
    if (WorldServices::loadTimeOfDayGraphics) {
        WorldServices::loadTimeOfDayGraphics(timeOfDay);
    }
    loadTheme(timeOfDay);
    world->rebuildLayers();
    generateEdges();
    world->addMissingMarkers();
    world->reset(ResetEditorView | ResetNewAttempt);
}
