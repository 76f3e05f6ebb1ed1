#pragma once
// The scenery graphics of a data folder's "Resources" ("background.xml"), for the tools that build
// levels without the game's start-up: the document is parsed and its graphics indexed as the game's
// data indexes them (theme position × 100000 + graphic id). The text lives as long as the program.
#include "app/gamedata/GameData.h"
#include "app/gamedata/GameDocuments.h"
#include "app/gamedata/XmlElements.h"
#include "app/util/XmlAttributes.h"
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
    int32_t position = 0;
    for (XmlNode* theme = firstChildElement(rootElement(&backgroundDocument)); theme;
         theme = nextSiblingElement(theme), ++position) {
        for (XmlNode* layer = firstChildElement(firstChildElement(theme, "layers")); layer;
             layer = nextSiblingElement(layer)) {
            for (XmlNode* graphic = firstChildElement(firstChildElement(layer, "graphics")); graphic;
                 graphic = nextSiblingElement(graphic)) {
                const int32_t id = xmlIntAttribute(graphic, "id", -1);
                if (id >= 0 && id < 100000) {
                    data->backgroundDefinitions[position * 100000 + id] = graphic;
                }
            }
        }
    }
    return true;
}

} // namespace tools
