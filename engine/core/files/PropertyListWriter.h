#pragma once

#include <string>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

namespace engine {

class Array;
class Dictionary;
class Object;

// Writes a dictionary tree as an XML property list: texts as "string", boxed
// integers as "integer", floats and doubles as "real", booleans as "true" or
// "false", arrays and dictionaries as "array" and "dict". A value of any other
// kind is left out together with its key. True when the file was saved.
bool writePropertyList(Dictionary* dictionary, const std::string& path);

tinyxml2::XMLElement* plistElementForDictionary(Dictionary* dictionary, tinyxml2::XMLDocument* document);
tinyxml2::XMLElement* plistElementForArray(Array* array, tinyxml2::XMLDocument* document);
// Null for a value that has no property-list form.
tinyxml2::XMLElement* plistElementForObject(Object* object, tinyxml2::XMLDocument* document);

} // namespace engine
