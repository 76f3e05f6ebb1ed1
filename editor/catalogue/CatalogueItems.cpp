/*
 * Turns the game's definition documents into a flat list of the things the level editor can place,
 * then sorts that list into category blocks. The sources are gathered first, the list is built
 * from them for one layer and one time of day, and the blocks are made from the finished list. An
 * entry carries a kind and an index for the object, plus a help key and a name from which its text
 * is chosen. Blocks refer to entries by position, so the list must not be reordered while they are
 * in use.
 */
#include "editor/catalogue/CatalogueItems.h"

#include "editor/groups/EditorFavorites.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/objects/items/ItemDefinitions.h"
#include "services/gamedata/GameDocuments.h"
#include "services/localisation/Localisation.h"
#include "services/util/XmlAttributes.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

using Node = rapidxml::xml_node<char>;

// The editor's own icons for three power-ups; the others show the item's graphic.
const char* editorItemIcon(int32_t kind) {
    switch (kind) {
    case 2:
        return "editor/item-speed.png";
    case 8:
        return "editor/item-rollforward.png";
    case 9:
        return "editor/item-rollback.png";
    default:
        return nullptr;
    }
}

// Off the game layer only the entries marked as background match. A name without a match gives 10,
// the general kind: "portal" is 19 on the game layer and 10 elsewhere.
int32_t generalKind(const char* name, bool gameLayer) {
    struct Entry {
        const char* name;
        int32_t kind;
        bool background;
    };
    static const Entry kinds[] = {
        {"keyframe_camera", 20, true},  {"portal", 19, false},        {"toner", 21, true},
        {"magnet", 22, false},          {"blow_vacuum", 23, false},   {"object_emitter", 24, false},
        {"gravity_changer", 25, false}, {"time_scape", 26, false},    {"label", 34, true},
        {"force_linear", 35, false},    {"force_angular", 35, false}, {"linker", 36, false},
    };
    for (const Entry& entry : kinds) {
        if (std::strcmp(entry.name, name) == 0 && (gameLayer || entry.background)) {
            return entry.kind;
        }
    }
    return 10;
}

// Accepts a null parent, so lookups can be nested without a test at each level.
const Node* child(const Node* parent, const char* name) {
    return parent ? parent->first_node(name) : nullptr;
}

std::string text(const Node* node, const char* name) {
    return xmlTextAttributeOr(node, name, "");
}

// The words of an element or file name, without its folder and extension: "filler_rectangle" gives
// "filler rectangle", "tod/dawn/hills-far.png" "hills far".
std::string wordsOf(std::string name) {
    // The folder is cut first so that a dot in a folder name is not taken for the start of the
    // extension. Only the last dot counts: "a.b.png" gives "a.b".
    if (const size_t slash = name.rfind('/'); slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) {
        name.erase(dot);
    }
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '_' || c == '-'; }, ' ');
    return name;
}

// A text key made of a prefix and words: "EDITOR_HELP_SCENERY_" and "hills far" give
// "EDITOR_HELP_SCENERY_HILLS_FAR".
std::string keyOf(const char* prefix, const std::string& words) {
    std::string key = prefix;
    for (const char c : words) {
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values.
        key.push_back(c == ' ' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return key;
}

// One definition list of the object definitions. `descFallback`: without a prefix the help key is
// the definition's "desc" (filters and joints). A definition that gets no key this way takes
// EDITOR_HELP_<list>_<element>, and its element name names it where the texts lack that key.
void appendList(std::vector<CatalogueItem>& items, const Node* list, int32_t kind, bool thumbnails,
                bool descFallback, bool backgroundLayer) {
    if (!list) {
        return;
    }
    // A prefix on the list takes priority: the key is then the prefix plus the definition's id,
    // and "desc" is not read.
    const char* prefix = xmlTextAttribute(list, "desc_prefix");
    for (const Node* d = list->first_node(); d; d = d->next_sibling()) {
        if (backgroundLayer && xmlIntAttribute(d, "onlyGameLayer", 0) == 1) {
            continue;
        }
        CatalogueItem item;
        item.kind = kind;
        // Only the general list is split into kinds by element name; the other lists give all
        // their entries the kind passed in.
        if (kind == 10) {
            item.kind = generalKind(d->name(), !backgroundLayer);
        }
        const bool laser = kind == 10 && !backgroundLayer && std::strcmp(d->name(), "laser") == 0;
        if (laser) {
            // A laser has no body of its own: it lives on the obstacle that carries it, and a level
            // keeps no laser without one. The entry places the laser post, its beam on.
            item.kind = 2;
        }
        // The thumbnail is used only when the caller asks for it and the definition has one;
        // otherwise the icon is the plain graphic.
        const char* thumb = thumbnails ? xmlTextAttribute(d, "thumbGfx") : nullptr;
        item.icon = thumb ? thumb : text(d, "gfx");
        // Kind and index have to change together for a laser, since the index is now an obstacle
        // id and not the definition's own.
        item.index = laser ? q::ObstacleId::LaserHolder : xmlIntAttribute(d, "id", 0);
        item.category = xmlIntAttribute(d, "category", 0);
        if (prefix) {
            item.helpKey = std::string(prefix) + text(d, "id");
        } else if (descFallback) {
            item.helpKey = text(d, "desc");
        }
        item.name = wordsOf(d->name());
        if (item.helpKey.empty()) {
            // A definition "blur_box" in the list "filters" would get
            // EDITOR_HELP_FILTERS_BLUR_BOX.
            item.helpKey = keyOf("EDITOR_HELP_", wordsOf(list->name()) + " " + item.name);
        }
        items.push_back(std::move(item));
    }
}

void appendGroups(std::vector<CatalogueItem>& items, const EditorFavorites* favourites, int32_t layer,
                  TimeOfDay timeOfDay) {
    if (!favourites) {
        return;
    }
    const auto& groups = favourites->groups();
    for (size_t i = 0; i < groups.size(); ++i) {
        const ObjectGroupDefinition& d = *groups[i];
        if (d.invalid) {
            continue;
        }
        // Either mark is enough to make it a user group, and user groups are offered on every
        // layer at every time of day.
        const bool user = d.userGroupId >= 0 || d.category == ObjectGroupDefinition::kUserCategory;
        // The range test comes before the shift, which is undefined for a negative or too large
        // count. A mask of 5 has bits 0 and 2 set and so fits layers 0 and 2.
        const bool onLayer =
            layer >= 0 && layer < 31 && d.layerMask >= 0 && ((d.layerMask >> layer) & 1) != 0;
        // A negative requirement means that the group suits all times of day.
        const bool fitsTime = d.timeOfDayRequirement < 0 || d.timeOfDayRequirement == numberOf(timeOfDay);
        if (!user && !(onLayer && fitsTime)) {
            continue;
        }
        CatalogueItem item;
        item.kind = 33;
        // This is the position in the favourites' own list, not among the entries kept, so skipped
        // groups leave gaps in the numbers.
        item.index = static_cast<int32_t>(i);
        item.category = d.category;
        item.helpKey = d.description.empty() ? "EDITOR_HELP_GROUP" : d.description;
        item.name = "group";
        items.push_back(std::move(item));
    }
}

// The theme of the time of day is the one at that position, as the level's own scenery takes it.
const Node* themeLayer(const Node* themes, TimeOfDay timeOfDay, int32_t layer, std::string& themeFolder) {
    const Node* theme = themes ? themes->first_node() : nullptr;
    // Counts siblings from the first theme, so number 2 takes the third one; a list that is too
    // short ends in null.
    for (int32_t k = 0; theme && k < numberOf(timeOfDay); ++k) {
        theme = theme->next_sibling();
    }
    // A negative number skips the loop and would otherwise leave the first theme selected.
    if (!theme || numberOf(timeOfDay) < 0) {
        return nullptr;
    }
    // Written as soon as the theme is found, even if the layer below then turns out to be missing.
    themeFolder = text(theme, "folder");
    const Node* l = child(theme, "layers");
    l = l ? l->first_node() : nullptr;
    // Layers count from 1 here because layer 0 is the game layer and has no scenery in the theme.
    for (int32_t k = 1; l && k < layer; ++k) {
        l = l->next_sibling();
    }
    return l;
}

} // namespace

CatalogueSources gameCatalogueSources() {
    CatalogueSources sources;
    // The sources keep pointers into the global documents, so these must stay loaded while the
    // sources are in use.
    sources.tools = toolsDocument.first_node();
    sources.obstacles = obstacleDefinitionsRoot;
    sources.particleEffects = particleEffectsDocument.first_node();
    sources.themes = backgroundDocument.first_node();
    sources.avatars = avatarsDocument.first_node();
    for (int32_t kind = 0; kind < q::kItemKindCount; ++kind) {
        // A kind without a definition leaves its icon, description and name at their defaults,
        // which buildCatalogueItems covers with substitutes.
        if (const auto& definition = q::g_itemDefinitions[static_cast<size_t>(kind)]) {
            sources.itemIcons[static_cast<size_t>(kind)] = definition->gfx;
            sources.itemDescriptions[static_cast<size_t>(kind)] = definition->desc;
            sources.itemNames[static_cast<size_t>(kind)] = definition->name;
        }
    }
    sources.itemCategory = q::g_itemObjectCategory;
    return sources;
}

std::vector<CatalogueItem> buildCatalogueItems(const CatalogueSources& sources, int32_t layer,
                                               TimeOfDay timeOfDay, bool poorDevice,
                                               const EditorFavorites* favourites) {
    std::vector<CatalogueItem> items;
    // The order of the appends matters: catalogueCategories keeps it within each block. Groups
    // come first, then the entries of the layer, then the particle effects.
    appendGroups(items, favourites, layer, timeOfDay);
    const Node* tools = sources.tools;
    if (layer == 0) {
        // Reads positions 0 to 11, so the source arrays need at least twelve entries.
        for (int32_t kind = 0; kind < 12; ++kind) {
            CatalogueItem item;
            item.kind = 1;
            item.index = kind;
            item.category = sources.itemCategory;
            const char* own = editorItemIcon(kind);
            item.icon = own ? own : sources.itemIcons[static_cast<size_t>(kind)];
            // A power-up is named by its description; its own name stands in where that has no text.
            const size_t at = static_cast<size_t>(kind);
            item.helpKey = sources.itemDescriptions[at].empty() ? "EDITOR_HELP_ITEM_" + std::to_string(kind)
                                                                : sources.itemDescriptions[at];
            item.name = sources.itemNames[at].empty() ? wordsOf(item.icon) : sources.itemNames[at];
            items.push_back(std::move(item));
        }
        // The values stand for icon, help key, index, kind and category, then a flag and the name;
        // the other braced entries below use the same order.
        items.push_back(
            {"editor/editor-cp-checkpoint-2.png", "EDITOR_HELP_CHECKPOINT", 0, 7, 23, true, "checkpoint"});
        if (sources.obstacles) {
            for (const Node* o = sources.obstacles->first_node(); o; o = o->next_sibling()) {
                const char* category = xmlTextAttribute(o, "category");
                // Two tests are needed because the numeric read falls back to 0, which is a valid
                // category: a missing attribute and a negative number both hide the obstacle.
                if (!category || xmlIntAttribute(o, "category", 0) < 0) {
                    continue;
                }
                std::string desc = text(o, "desc");
                if (desc.empty()) {
                    desc = "EDITOR_HELP_OBSTACLE_" + text(o, "id");
                }
                items.push_back({"obstacles/" + text(o, "gfx"), desc, xmlIntAttribute(o, "id", 0), 2,
                                 xmlIntAttribute(o, "category", 0), true, wordsOf(text(o, "gfx"))});
            }
        }
        // The three flags are thumbnails, help key from "desc", and background layer. Joints are
        // listed only in this branch.
        appendList(items, child(tools, "general"), 10, true, false, false);
        appendList(items, child(tools, "triggers"), 11, true, false, false);
        appendList(items, child(tools, "events"), 12, false, false, false);
        appendList(items, child(tools, "filters"), 18, false, true, false);
        appendList(items, child(tools, "valuesources"), 13, false, false, false);
        appendList(items, child(tools, "joints"), 16, false, true, false);
        items.push_back({"editor/eyes.png", "EDITOR_HELP_EYES", 1, 15, 20, true, "eyes"});
        const Node* avatar = child(sources.avatars, "avatar");
        // A missing avatar, "normal" or "body" node passes through the nested lookups as null.
        const Node* body = child(child(avatar, "normal"), "body");
        items.push_back({text(body, "filename"), "EDITOR_HELP_AVATAR", 0, 0, 14, true,
                         xmlTextAttributeOr(avatar, "name", "player")});
    } else {
        items.push_back({"editor/eyes.png", "EDITOR_HELP_EYES", 1, 15, 18, true, "eyes"});
        std::string themeFolder;
        // This call also fills themeFolder, which the loop needs, so it has to run first.
        if (const Node* graphics =
                child(themeLayer(sources.themes, timeOfDay, layer, themeFolder), "graphics")) {
            for (const Node* g = graphics->first_node(); g; g = g->next_sibling()) {
                const char* folder = xmlTextAttribute(g, "folder");
                const std::string name = wordsOf(text(g, "filename"));
                // A graphic's own folder replaces that of the theme. With folder "tod/dawn" and
                // file "hills-far.png" the icon is "tod/dawn/hills-far.png" and the help key
                // EDITOR_HELP_SCENERY_HILLS_FAR.
                items.push_back({(folder ? std::string(folder) : themeFolder) + "/" + text(g, "filename"),
                                 keyOf("EDITOR_HELP_SCENERY_", name), xmlIntAttribute(g, "id", 0), 4,
                                 xmlIntAttribute(g, "category", 0), true, name});
            }
        }
        // The last flag is true here, so definitions marked onlyGameLayer are left out and general
        // names match only their background kinds.
        appendList(items, child(tools, "general"), 10, false, false, true);
        appendList(items, child(tools, "triggers"), 11, false, false, true);
        appendList(items, child(tools, "events"), 12, false, false, true);
        appendList(items, child(tools, "filters"), 18, false, true, true);
        appendList(items, child(tools, "valuesources"), 13, false, false, true);
    }
    if (const Node* effects = child(sources.particleEffects, "background")) {
        for (const Node* e = effects->first_node(); e; e = e->next_sibling()) {
            // On a poor device only elements named "background" are dropped, and only if they are
            // not marked as visible there; other effects stay.
            if (poorDevice && std::strcmp(e->name(), "background") == 0 &&
                xmlIntAttribute(e, "visibleEvenIfPoorDevice", 0) == 0) {
                continue;
            }
            const std::string name = wordsOf(text(e, "icon"));
            std::string desc = text(e, "desc");
            if (desc.empty()) {
                desc = keyOf("EDITOR_HELP_EFFECT_", name);
            }
            items.push_back({"editor/" + text(e, "icon"), desc, xmlIntAttribute(e, "id", 0), 5,
                             xmlIntAttribute(e, "category", 0), true, name});
        }
    }
    return items;
}

std::string catalogueEntryText(const CatalogueItem& item) {
    // The help text wins where it exists. With an empty name the key is looked up even without a
    // text, as there is nothing else to show.
    if (!item.helpKey.empty() && (item.name.empty() || hasLocalizedText(item.helpKey))) {
        return localizedText(item.helpKey);
    }
    // A name without an entry in the texts is shown as it is.
    return item.name.empty() || !hasLocalizedText(item.name) ? item.name : localizedText(item.name);
}

int32_t catalogueCategorySortOrder(const rapidxml::xml_node<char>* categories, int32_t category) {
    const Node* objects = child(categories, "objects");
    for (const Node* c = objects ? objects->first_node() : nullptr; c; c = c->next_sibling()) {
        if (xmlIntAttribute(c, "id", 0) == category) {
            // A category that is listed without a sort order gets 0.
            return xmlIntAttribute(c, "sort_order", 0);
        }
    }
    // An unlisted category sorts ahead of those with an order of 0 or more.
    return -1;
}

std::vector<CatalogueCategory> catalogueCategories(const std::vector<CatalogueItem>& items,
                                                   const rapidxml::xml_node<char>* categories) {
    std::vector<CatalogueCategory> blocks;
    for (size_t i = 0; i < items.size(); ++i) {
        auto it = std::find_if(blocks.begin(), blocks.end(), [&](const CatalogueCategory& block) {
            return block.category == items[i].category;
        });
        if (it == blocks.end()) {
            blocks.push_back(
                {items[i].category, catalogueCategorySortOrder(categories, items[i].category), {}});
            // The iterator is taken again because push_back may move the blocks and invalidate it.
            it = blocks.end() - 1;
        }
        it->entries.push_back(i);
    }
    // Stable sorting keeps blocks of equal order as they first appeared. Items of categories 5, 3,
    // 5 with sort orders 2 for 5 and 1 for 3 give block 3 with entry 1, then block 5 with entries
    // 0 and 2.
    std::stable_sort(
        blocks.begin(), blocks.end(),
        [](const CatalogueCategory& a, const CatalogueCategory& b) { return a.sortOrder < b.sortOrder; });
    return blocks;
}
