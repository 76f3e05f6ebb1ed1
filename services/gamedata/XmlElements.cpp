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

XmlNode* elementBackFrom(XmlNode* node) {
    for (; node; node = node->previous_sibling())
        if (node->type() == rapidxml::node_element)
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

XmlNode* lastChildElement(const XmlNode* node) {
    // A node without children has no last one to ask for.
    return node && node->first_node() ? elementBackFrom(node->last_node()) : nullptr;
}

XmlNode* previousSiblingElement(const XmlNode* node) {
    // Only a node with a parent has siblings to ask for.
    return node && node->parent() ? elementBackFrom(node->previous_sibling()) : nullptr;
}

XmlNode* rootElement(const XmlNode* document) {
    return firstChildElement(document);
}
