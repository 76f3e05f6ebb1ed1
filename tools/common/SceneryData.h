#pragma once
// The scenery graphics of a data folder's "Resources" ("background.xml"), for the tools that build
// levels without the game's start-up: the document is parsed and its graphics indexed as the game's
// data indexes them (theme position × 100000 + graphic id). The text lives as long as the program.
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "tools/common/XmlFile.h"

#include <filesystem>
#include <string>

namespace tools {

// False (with the reason) when the file is missing or damaged.
inline bool loadSceneryData(const std::filesystem::path& resources, std::string& error) {
    static std::vector<char> text;
    if (!readXmlDocument(resources / "background.xml", text, backgroundDocument, error)) {
        return false;
    }
    GameData* data = GameData::instance();
    data->backgroundDefinitions.clear();
    data->fillBackgroundDefinitions();
    return true;
}

} // namespace tools
