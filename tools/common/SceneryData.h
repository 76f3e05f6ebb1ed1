#pragma once
// The scenery graphics of a data folder's "Resources" ("background.xml"), for the tools that build
// levels without the game's start-up: the document is parsed and its graphics indexed as the game's
// data indexes them (theme position × 100000 + graphic id). The text lives as long as the program.
#include "app/gamedata/GameData.h"
#include "app/gamedata/GameDocuments.h"
#include "app/gamedata/XmlElements.h"
#include "app/util/XmlAttributes.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tools {

// False (with the reason) when the file is missing or damaged.
inline bool loadSceneryData(const std::filesystem::path& resources, std::string& error) {
    static std::vector<char> text;
    const std::filesystem::path xml = resources / "background.xml";
    std::ifstream in(xml, std::ios::binary);
    if (!in) {
        error = "cannot read " + xml.string();
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    text.push_back('\0');
    try {
        backgroundDocument.parse<0>(text.data());
    } catch (...) {
        backgroundDocument.clear();
        error = xml.string() + " is not well-formed";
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
