#pragma once

#include "engine/core/base/EngineLog.h"
#include "engine/core/files/FileUtils.h"
#include "services/gamedata/GameData.h"
#include "tests/support/TempTree.h"

#include <filesystem>
#include <string>
#include <vector>

// A data folder for GameData::load: a copy of a folder of definition files (the minimal fixture set
// unless another is named) in a temporary tree, which a test may alter before loading. It records
// the engine's log while it lives and leaves no game data, documents or search paths behind.
class GameDataFolder {
public:
    explicit GameDataFolder(const std::string& source = std::string(QUILLOW_FIXTURES) + "/gamedata/minimal") {
        resetGameData();
        for (const auto& entry : std::filesystem::directory_iterator(source))
            if (entry.is_regular_file()) // the definition files; sub-folders (sounds) are not needed
                std::filesystem::copy_file(entry.path(), tree.path(entry.path().filename().string()));
        engine::setEngineLogSink([this](const char* line) { log.emplace_back(line); });
    }
    ~GameDataFolder() {
        engine::setEngineLogSink(nullptr);
        resetGameData();
        engine::FileUtils::purgeFileUtils();
    }
    GameDataFolder(const GameDataFolder&) = delete;
    GameDataFolder& operator=(const GameDataFolder&) = delete;

    void write(const std::string& name, const std::string& bytes) { tree.write(name, bytes); }
    void remove(const std::string& name) { std::filesystem::remove(tree.path(name)); }

    // Loads the folder through the engine's search paths.
    bool load() {
        engine::FileUtils::purgeFileUtils();
        engine::FileUtils::instance()->setSearchPaths({tree.root});
        return GameData::instance()->load();
    }

    TempTree tree;
    std::vector<std::string> log;
};
