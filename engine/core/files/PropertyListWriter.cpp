/*
 * Builds a tinyxml2 tree from a dictionary and saves it as an XML property list. writePropertyList
 * sets up the document head and root; below that, the three plistElementFor functions call one
 * another down the tree. Every node is made by the one document passed along, so returned elements
 * are valid only while that document lives.
 */
#include "engine/core/files/PropertyListWriter.h"

#include "engine/core/containers/Array.h"
#include "engine/core/containers/Bool.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/Double.h"
#include "engine/core/containers/Float.h"
#include "engine/core/containers/Integer.h"
#include "engine/core/containers/String.h"

#include <tinyxml2.h>

#include <charconv>
#include <string>

namespace engine {

namespace {

// tinyxml2 prints the opening and closing marks of declarations and unknown nodes itself, so this
// text and the next leave them out.
constexpr const char* kDeclaration = "xml version=\"1.0\" encoding=\"UTF-8\"";
constexpr const char* kDoctype =
    "DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"";

// Gives the fewest digits that read back as the same T. The type matters: the float 0.1f gives
// 0.1, but widened to double first it would give 0.10000000149011612.
template <class T> std::string shortestText(T value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

tinyxml2::XMLElement* textElement(tinyxml2::XMLDocument* document, const char* name,
                                  const std::string& text) {
    tinyxml2::XMLElement* element = document->NewElement(name);
    element->InsertEndChild(document->NewText(text.c_str()));
    return element;
}

} // namespace

tinyxml2::XMLElement* plistElementForDictionary(Dictionary* dictionary, tinyxml2::XMLDocument* document) {
    tinyxml2::XMLElement* element = document->NewElement("dict");
    for (DictionaryEntry* entry : *dictionary) {
        // The value is built before its key is added, so a skipped value leaves no stray key and
        // the pairs stay matched.
        tinyxml2::XMLElement* value = plistElementForObject(entry->object, document);
        if (!value)
            continue;
        // Property-list keys are text, so the integer key 7 is written as "7".
        const std::string key = dictionary->keyKind() == DictionaryKeyKind::Integer
                                    ? std::to_string(entry->intKey)
                                    : entry->textKey;
        element->InsertEndChild(textElement(document, "key", key));
        element->InsertEndChild(value);
    }
    return element;
}

tinyxml2::XMLElement* plistElementForArray(Array* array, tinyxml2::XMLDocument* document) {
    tinyxml2::XMLElement* element = document->NewElement("array");
    // The first null ends the array. An object without a property-list form is skipped and the
    // later ones move up.
    for (Object* object : *array) {
        if (!object)
            break;
        if (tinyxml2::XMLElement* value = plistElementForObject(object, document))
            element->InsertEndChild(value);
    }
    return element;
}

// A null object fails every cast below and so gives null as well.
tinyxml2::XMLElement* plistElementForObject(Object* object, tinyxml2::XMLDocument* document) {
    if (auto* text = dynamic_cast<String*>(object))
        return textElement(document, "string", text->str());
    if (auto* array = dynamic_cast<Array*>(object))
        return plistElementForArray(array, document);
    if (auto* dictionary = dynamic_cast<Dictionary*>(object))
        return plistElementForDictionary(dictionary, document);
    if (auto* integer = dynamic_cast<Integer*>(object))
        return textElement(document, "integer", std::to_string(integer->value));
    if (auto* real = dynamic_cast<Float*>(object))
        return textElement(document, "real", shortestText(real->value));
    if (auto* real = dynamic_cast<Double*>(object))
        return textElement(document, "real", shortestText(real->value));
    if (auto* boolean = dynamic_cast<Bool*>(object))
        return document->NewElement(boolean->value ? "true" : "false");
    return nullptr;
}

bool writePropertyList(Dictionary* dictionary, const std::string& path) {
    if (!dictionary)
        return false;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // Nodes are printed in the order they are inserted: declaration, document type, then the root.
    document.InsertEndChild(document.NewDeclaration(kDeclaration));
    document.InsertEndChild(document.NewUnknown(kDoctype));
    tinyxml2::XMLElement* plist = document.NewElement("plist");
    plist->SetAttribute("version", "1.0");
    document.InsertEndChild(plist);
    plist->InsertEndChild(plistElementForDictionary(dictionary, &document));
    return document.SaveFile(path.c_str(), false) == tinyxml2::XML_SUCCESS;
}

} // namespace engine
