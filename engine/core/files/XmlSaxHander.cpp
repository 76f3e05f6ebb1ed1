/*
 * Translates tinyxml2's visitor calls into delegator events, fetching the delegator from the
 * parser each time. Comments and declarations produce no event, because their visits are not
 * overridden.
 */
#include "engine/core/files/XmlSaxHander.h"

#include "engine/core/files/SAXDelegator.h"
#include "engine/core/files/SAXParser.h"

#include <cstring>
#include <vector>

namespace engine {

bool XmlSaxHander::VisitEnter(const tinyxml2::XMLElement& element,
                              const tinyxml2::XMLAttribute* firstAttribute) {
    // The array lives only for this call and its strings belong to the document, so a delegator
    // must copy what it keeps.
    std::vector<const char*> attributes;
    for (const tinyxml2::XMLAttribute* attribute = firstAttribute; attribute; attribute = attribute->Next()) {
        attributes.push_back(attribute->Name());
        attributes.push_back(attribute->Value());
    }
    attributes.push_back(nullptr);
    m_parser->delegator()->startElement(element.Value(), attributes.data());
    return true;
}

bool XmlSaxHander::VisitExit(const tinyxml2::XMLElement& element) {
    m_parser->delegator()->endElement(element.Value());
    return true;
}

// CDATA sections arrive here too, as tinyxml2 stores them as texts.
bool XmlSaxHander::Visit(const tinyxml2::XMLText& text) {
    const char* value = text.Value();
    m_parser->delegator()->textHandler(value, static_cast<int>(std::strlen(value)));
    return true;
}

} // namespace engine
