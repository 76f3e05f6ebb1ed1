/*
 * Reads typed attribute values from XML nodes, mixes colours and compares sibling order. The
 * attribute readers all go through xmlTextAttribute, so a null node acts like an absent attribute
 * and yields the fallback, null or 0.
 */
#include "services/util/XmlAttributes.h"

#include <cstdlib>
#include <cstring>

// The fallback stands in for an absent attribute only: a present one without a leading number
// gives 0.
int xmlIntAttribute(const XmlNode* node, const char* name, int fallback) {
    const char* text = xmlTextAttribute(node, name);
    return text ? std::atoi(text) : fallback;
}

float xmlFloatAttribute(const XmlNode* node, const char* name, float fallback) {
    const char* text = xmlTextAttribute(node, name);
    return text ? static_cast<float>(std::atof(text)) : fallback;
}

const char* xmlTextAttribute(const XmlNode* node, const char* name) {
    if (!node)
        return nullptr;
    // Exact, case-sensitive match.
    const rapidxml::xml_attribute<char>* attribute = node->first_attribute(name, std::strlen(name), true);
    // The pointer leads into the document's own storage, so it must not outlive the document or
    // its text.
    return attribute ? attribute->value() : nullptr;
}

const char* xmlTextAttributeOr(const XmlNode* node, const char* name, const char* fallback) {
    const char* text = xmlTextAttribute(node, name);
    return text ? text : fallback;
}

// The cast keeps the low eight bits: 300 becomes 44.
Color3B xmlColorAttributes(const XmlNode* node) {
    return {static_cast<uint8_t>(xmlIntAttribute(node, "r", 0)),
            static_cast<uint8_t>(xmlIntAttribute(node, "g", 0)),
            static_cast<uint8_t>(xmlIntAttribute(node, "b", 0))};
}

// For example, channels 100 and 200 with t = 0.25 give 75 + 50 = 125.
Color3B blendColors(Color3B a, Color3B b, float t) {
    auto mix = [t](uint8_t x, uint8_t y) {
        float value = static_cast<float>(x) * (1.0f - t) + static_cast<float>(y) * t;
        // A factor outside [0, 1] must not convert an out-of-range float.
        return static_cast<uint8_t>(value < 0.0f ? 0.0f : value > 255.0f ? 255.0f : value);
    };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

// The walk starts after `second`, so a node is not its own later sibling; a null `first` is never
// met.
bool isLaterSibling(const XmlNode* first, const XmlNode* second) {
    if (!second)
        return false;
    for (const XmlNode* node = second->next_sibling(); node; node = node->next_sibling())
        if (node == first)
            return true;
    return false;
}
