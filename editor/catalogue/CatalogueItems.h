#pragma once

#include "engine/core/base/TimeOfDay.h"

// The object catalogue's list for the active editor layer: which objects, power-ups, markers,
// background graphics, particle effects and saved groups the player may place there, each with its
// icon, help key, kind, index and category. A plain function of the definition documents, the
// layer, the level's time of day, the device class and the favourites.

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class EditorFavorites;

// One entry of the catalogue. `kind` is the object type id to create; `index` the item kind, the
// definition id, or for a saved group (kind 33) its position in the favourites' list. `helpKey` is
// the text key that names the entry; `name` is what names it where the texts lack that key: a
// text key of its own (a power-up's name) or the object's own name (the definition's element name,
// the graphic's file name).
struct CatalogueItem {
    std::string icon;
    std::string helpKey;
    int32_t index = -1;
    int32_t kind = 2;
    int32_t category = -1;
    bool enabled = true;
    std::string name;

    bool operator==(const CatalogueItem&) const = default;
};

// The definitions the list is made of; a null element contributes nothing.
struct CatalogueSources {
    // The root of the object definitions ("general", "triggers", "events", "filters",
    // "valuesources", "joints").
    const rapidxml::xml_node<char>* tools = nullptr;
    // The obstacle definitions' "rest" element.
    const rapidxml::xml_node<char>* obstacles = nullptr;
    // The particle-effect definitions' root (its "background" element is read).
    const rapidxml::xml_node<char>* particleEffects = nullptr;
    // The theme definitions' root.
    const rapidxml::xml_node<char>* themes = nullptr;
    // The avatar definitions' root.
    const rapidxml::xml_node<char>* avatars = nullptr;
    // The power-up item kinds' icon names (kinds 0 to 11), their description and name keys, and their
    // object category.
    std::array<std::string, 12> itemIcons;
    std::array<std::string, 12> itemDescriptions;
    std::array<std::string, 12> itemNames;
    int32_t itemCategory = 0;
};

// The sources of the game data loaded at launch.
CatalogueSources gameCatalogueSources();

// The ordered list for editor layer `layer` (0 the gameplay layer).
std::vector<CatalogueItem> buildCatalogueItems(const CatalogueSources& sources, int32_t layer,
                                               TimeOfDay timeOfDay, bool poorDevice,
                                               const EditorFavorites* favourites);

// The text that names an entry: its help key's text; where the texts lack the key, the text of its
// name, or the name itself; empty for an entry with neither.
std::string catalogueEntryText(const CatalogueItem& item);

// The sort order of a category in the category definitions' root ("objects" children with "id" and
// "sort_order"): that of the first child with the id, 0 when it has none; -1 when no child has
// the id, so that such categories come first.
int32_t catalogueCategorySortOrder(const rapidxml::xml_node<char>* categories, int32_t category);

// The list's entries by category: one block per category in the order of first appearance, then
// stably sorted by sort order.
struct CatalogueCategory {
    int32_t category = -1;
    int32_t sortOrder = -1;
    // Positions in the list.
    std::vector<size_t> entries;
};
std::vector<CatalogueCategory> catalogueCategories(const std::vector<CatalogueItem>& items,
                                                   const rapidxml::xml_node<char>* categories);
