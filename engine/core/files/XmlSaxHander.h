#pragma once

#include <tinyxml2.h>

namespace engine {

class SAXParser;

// Walks a parsed document and hands its elements and texts to the parser's
// delegator; every visit continues the walk.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(SAXParser* parser) : m_parser(parser) {}

    bool VisitEnter(const tinyxml2::XMLElement& element,
                    const tinyxml2::XMLAttribute* firstAttribute) override;
    bool VisitExit(const tinyxml2::XMLElement& element) override;
    bool Visit(const tinyxml2::XMLText& text) override;

private:
    SAXParser* m_parser;
};

} // namespace engine
