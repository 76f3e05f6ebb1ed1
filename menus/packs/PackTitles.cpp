/*
 * Finds a pack's title key by walking the pack list of the level pack document.
 */
#include "menus/packs/PackTitles.h"

#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

std::string packTitleKey(int32_t packId) {
    const XmlNode* list = firstChildElement(rootElement(&levelPacksDocument), "sp_levels");
    for (const XmlNode* pack = firstChildElement(list, "pack"); pack;
         pack = nextSiblingElement(pack, "pack")) {
        if (xmlIntAttribute(pack, "id", 0) == packId) {
            // A matching pack without a name does not end the search; a later one with that id can
            // still supply it.
            if (const char* name = xmlTextAttribute(pack, "name")) {
                return name;
            }
        }
    }
    return "DAYDREAM";
}
