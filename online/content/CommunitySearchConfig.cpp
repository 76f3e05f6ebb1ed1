/*
 * Keeps the saved community search in a small XML file, as one search element whose attributes
 * hold the text and a switch per filter. Loading fills the document, making a new file when none
 * can be used, and then copies the settings into m_savedSearch. Saving needs a loaded document: it
 * updates the element and m_savedSearch together and rewrites the whole file from the document.
 */
#include "online/content/CommunitySearchConfig.h"

#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"
#include "services/util/XmlAttributes.h"
#include "services/util/XmlText.h"

#include <cstdio>
#include <iterator>
#include <rapidxml/rapidxml_print.hpp>
#include <string>

namespace {

constexpr const char* configRootName = "community_config";
constexpr const char* searchElementName = "search";
constexpr const char* searchKeywordName = "search_string";

// The filter switches in the order they are written, with the feed's filter bit of each.
struct SearchFilterSwitch {
    const char* name;
    int32_t bit;
};
constexpr SearchFilterSwitch searchFilterSwitches[] = {
    {"filter_level_name", 1}, {"filter_author_name", 2}, {"filter_sp", 4},
    {"filter_coop", 8},       {"filter_mp", 16},
};

// A file above this size is no configuration of ours: it is made anew like a broken one.
constexpr int32_t configFileSizeLimit = 1 << 20;

// Sets the attribute's value, appending the attribute when the element has none of that name. The
// document keeps its own copy of the text.
void setSearchAttribute(rapidxml::xml_document<char>& document, rapidxml::xml_node<char>* element,
                        const char* name, const std::string& value) {
    // The size + 1 takes in the terminator, while the lengths given to the attribute leave it out.
    // The name is not copied, so it must outlive the document; the constants above do.
    char* text = document.allocate_string(value.c_str(), value.size() + 1);
    if (rapidxml::xml_attribute<char>* attribute = element->first_attribute(name)) {
        attribute->value(text, value.size());
        return;
    }
    element->append_attribute(document.allocate_attribute(name, text, 0, value.size()));
}

} // namespace

void CommunitySearchConfig::load() {
    if (root())
        return;
    bool parsed = false;
    UserFile file;
    if (file.open(fileName, userFileRead, userFileInData)) {
        if (file.size >= 0 && file.size <= configFileSizeLimit) {
            // One byte more than the file, because the parser needs a terminated text. After a
            // short read the terminator moves to directly behind the bytes that arrived.
            m_text.assign(static_cast<size_t>(file.size) + 1, '\0');
            const size_t got = std::fread(m_text.data(), 1, static_cast<size_t>(file.size), file.file);
            m_text.resize(got + 1);
            m_text[got] = '\0';
            // A text that parses but holds no node, such as an empty file, counts as broken too.
            // rapidxml nodes point into m_text, so it has to stay unchanged while the document is
            // in use.
            parsed = parseXmlText(m_document, m_text.data()) && m_document.first_node() != nullptr;
        }
        file.close();
        if (!parsed) {
            removeUserFile(fileName, userFileInData);
            m_document.clear();
            m_text.clear();
        }
    }
    if (!parsed) {
        m_document.append_node(m_document.allocate_node(rapidxml::node_element, configRootName));
        // Without a written file the document is emptied again, so saveSearchSettings finds no top
        // node and does nothing.
        if (!writeFile())
            m_document.clear();
    }
    readSearchSettings();
}

void CommunitySearchConfig::readSearchSettings() {
    const rapidxml::xml_node<char>* top = root();
    const rapidxml::xml_node<char>* search = top ? top->first_node(searchElementName) : nullptr;
    // With no search saved yet, m_savedSearch keeps the values it had.
    if (!search)
        return;
    m_savedSearch.flags = savedFlags;
    m_savedSearch.text = xmlTextAttributeOr(search, searchKeywordName, "ERROR");
    m_savedSearch.filterBits = 0;
    for (const SearchFilterSwitch& filter : searchFilterSwitches) {
        // Any non-zero number switches a filter on: filter_level_name and filter_sp at 1 with the
        // others at 0 give 1 | 4 = 5.
        if (xmlIntAttribute(search, filter.name, 0) != 0)
            m_savedSearch.filterBits |= filter.bit;
    }
}

void CommunitySearchConfig::saveSearchSettings(const OnlineFeed& currentFeed) {
    rapidxml::xml_node<char>* top = m_document.first_node();
    if (!top)
        return;
    const OnlineFeed feed = currentFeed;
    // A feed that is not a search leaves the last saved search as it is.
    if ((feed.flags & OnlineFeed::searchFlag) == 0)
        return;
    rapidxml::xml_node<char>* search = top->first_node(searchElementName);
    const bool isNew = search == nullptr;
    if (isNew)
        search = m_document.allocate_node(rapidxml::node_element, searchElementName);
    setSearchAttribute(m_document, search, searchKeywordName, feed.text);
    int32_t bits = 0;
    for (const SearchFilterSwitch& filter : searchFilterSwitches) {
        const bool on = (feed.filterBits & filter.bit) != 0;
        setSearchAttribute(m_document, search, filter.name, on ? "1" : "0");
        // Only bits with a switch in the table are kept: filter bits 37 (32 + 4 + 1) are saved as
        // 5, matching what a later load reads back.
        if (on)
            bits |= filter.bit;
    }
    if (isNew)
        top->append_node(search);

    m_savedSearch.text = feed.text;
    m_savedSearch.filterBits = bits;
    m_savedSearch.flags |= savedFlags;
    writeFile();
}

std::vector<unsigned char> CommunitySearchConfig::printed() const {
    std::string text;
    rapidxml::print(std::back_inserter(text), m_document);
    return std::vector<unsigned char>(text.begin(), text.end());
}

bool CommunitySearchConfig::writeFile() const {
    return replaceUserFile(fileName, userFileInData, printed());
}
