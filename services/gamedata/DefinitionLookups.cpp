#include "services/gamedata/DefinitionLookups.h"

#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

void validateTipId(int32_t& tipId) {
    const XmlNode* root = rootElement(&tipsDocument);
    if (!root) {
        return;
    }
    const XmlNode* first = firstChildElement(root);
    for (const XmlNode* tip = first; tip; tip = nextSiblingElement(tip)) {
        if (xmlIntAttribute(tip, "id", -1) == tipId) {
            return;
        }
    }
    tipId = first ? xmlIntAttribute(first, "id", 0) : 0;
}
