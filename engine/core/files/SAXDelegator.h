#pragma once

namespace engine {

// Receives an XML document as a stream of events.
class SAXDelegator {
public:
    virtual ~SAXDelegator() = default;
    // `attributes` holds name, value, name, value, ... and ends with null.
    virtual void startElement(const char* name, const char** attributes) = 0;
    virtual void endElement(const char* name) = 0;
    virtual void textHandler(const char* text, int length) = 0;
};

} // namespace engine
