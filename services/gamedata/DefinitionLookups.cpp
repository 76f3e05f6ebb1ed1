#include "services/gamedata/DefinitionLookups.h"

#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

void validateTipId(int32_t& tipId) {
    const XmlNode* root = rootElement(&tipsDocument);
    if (!root) {
        return;
    }
    // The level tips are the "tip" elements of the root; the loading screen's lists beside them
    // are no level tips.
    const XmlNode* first = firstChildElement(root, "tip");
    for (const XmlNode* tip = first; tip; tip = nextSiblingElement(tip, "tip")) {
        if (xmlIntAttribute(tip, "id", -1) == tipId) {
            return;
        }
    }
    tipId = first ? xmlIntAttribute(first, "id", 0) : 0;
}
