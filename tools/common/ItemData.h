#pragma once
// The power-ups' definitions of a data folder's "Resources" ("Items.json"), for the tools that build
// or run levels without the game's start-up. Without them an item has no graphic, so no shape and no
// body, and a level's items would neither be met in a run nor drawn in the game as they are here.
#include "game/objects/items/ItemDefinitions.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tools {

// False (with the reason) when the file is missing or damaged.
inline bool loadItemData(const std::filesystem::path& resources, std::string& error) {
    const std::filesystem::path json = resources / "Items.json";
    std::ifstream in(json, std::ios::binary);
    if (!in) {
        error = "cannot read " + json.string();
        return false;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!q::loadItemDefinitions(text.data(), text.size())) {
        error = json.string() + " is damaged";
        return false;
    }
    return true;
}

} // namespace tools
