/*
 * Loads a whole XML text into a tinyxml2 tree, then replays the tree through XmlSaxHander, so the
 * delegator gets its first event only after parsing has ended.
 */
#include "engine/core/files/SAXParser.h"

#include "engine/core/files/FileUtils.h"
#include "engine/core/files/XmlSaxHander.h"

#include <tinyxml2.h>

namespace engine {

bool SAXParser::init(const char*) {
    return true;
}

bool SAXParser::parseFile(const std::string& filename) {
    const std::optional<Data> data = FileUtils::instance()->getFileData(filename, "rt");
    return data && !data->empty() && parseData(reinterpret_cast<const char*>(data->data()), data->size());
}

bool SAXParser::parseData(const char* data, unsigned long length) {
    if (!m_delegator || !data)
        return false;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // A damaged document is walked as far as the library kept it.
    document.Parse(data, length);
    // The handler asks this parser for the delegator at each event, so it must stay set until
    // Accept returns.
    XmlSaxHander handler(this);
    return document.Accept(&handler);
}

} // namespace engine
