#include "services/gamedata/XmlElements.h"

#include <string_view>

namespace {

XmlNode* elementFrom(XmlNode* node, const char* name) {
    for (; node; node = node->next_sibling())
        if (node->type() == rapidxml::node_element &&
            (!name || std::string_view(node->name(), node->name_size()) == name))
            return node;
    return nullptr;
}

} // namespace

XmlNode* firstChildElement(const XmlNode* node, const char* name) {
    return node ? elementFrom(node->first_node(), name) : nullptr;
}

XmlNode* nextSiblingElement(const XmlNode* node, const char* name) {
    return node ? elementFrom(node->next_sibling(), name) : nullptr;
}

XmlNode* rootElement(const XmlNode* document) {
    return firstChildElement(document);
}
