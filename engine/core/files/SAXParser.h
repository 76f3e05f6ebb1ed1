#pragma once

#include <string>

namespace engine {

class SAXDelegator;

// Parses an XML document with tinyxml2 and replays it to a delegator as start,
// end and text events. Entities are resolved and white space in texts is kept.
class SAXParser {
public:
    bool init(const char* encoding);
    void setDelegator(SAXDelegator* delegator) { m_delegator = delegator; }
    SAXDelegator* delegator() const { return m_delegator; }

    // Reads the whole file through the file utilities; false when nothing was read.
    bool parseFile(const std::string& filename);
    bool parseData(const char* data, unsigned long length);

private:
    SAXDelegator* m_delegator = nullptr;
};

} // namespace engine
