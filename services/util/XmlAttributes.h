#pragma once

#include <cstdint>
#include <rapidxml/rapidxml.hpp>

// Attributes of the game's XML definition files. An attribute is found by its exact name; a
// present attribute without text reads as the empty text.
using XmlNode = rapidxml::xml_node<char>;

struct Color3B {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

// The text converted to an integer (as atoi does), `fallback` when the attribute is absent.
int xmlIntAttribute(const XmlNode* node, const char* name, int fallback);
// The text converted to a float (as atof does), `fallback` when the attribute is absent.
float xmlFloatAttribute(const XmlNode* node, const char* name, float fallback);
// The text, null when absent.
const char* xmlTextAttribute(const XmlNode* node, const char* name);
const char* xmlTextAttributeOr(const XmlNode* node, const char* name, const char* fallback);
// The colour of the attributes "r", "g" and "b" (integers kept in a byte); an absent one is 0.
Color3B xmlColorAttributes(const XmlNode* node);
// Per channel a × (1 − t) + b × t, truncated to a byte.
Color3B blendColors(Color3B a, Color3B b, float t);
// True when `first` is met walking the next siblings that follow `second`.
bool isLaterSibling(const XmlNode* first, const XmlNode* second);
