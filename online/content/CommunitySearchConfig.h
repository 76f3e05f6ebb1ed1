#pragma once

#include "online/service/OnlineFeed.h"

#include <rapidxml/rapidxml.hpp>
#include <vector>

// The last community search, kept across runs in "community_config.xml" in the user's "data/"
// folder: a root element "community_config" with an optional "search" element that holds the
// keyword ("search_string") and five filter switches written "1" or "0" ("filter_level_name",
// "filter_author_name", "filter_sp", "filter_coop", "filter_mp", the filter bits 1 to 16 of a search
// feed in that order). The document in memory mirrors the file; savedSearch mirrors the element.
//
// Main thread only.
class CommunitySearchConfig {
public:
    static constexpr const char* fileName = "community_config.xml";

    CommunitySearchConfig() = default;
    CommunitySearchConfig(const CommunitySearchConfig&) = delete;
    CommunitySearchConfig& operator=(const CommunitySearchConfig&) = delete;

    // Once, while the document has no root: reads the file; a missing or broken one is made anew
    // holding only the root (a broken one is removed first). Then readSearchSettings.
    void load();
    // Copies the "search" element into savedSearch (flags 6; keyword "ERROR" without a
    // "search_string"; a filter bit for each switch that reads as a number other than 0). Nothing
    // without the element.
    void readSearchSettings();
    // Stores a search feed into the element, savedSearch and the file; a feed that is not a search
    // changes nothing. Nothing without a document. The file is replaced as a whole; when that fails
    // the document and savedSearch keep the new values for the run.
    void saveSearchSettings(const OnlineFeed& currentFeed);

    const OnlineFeed& savedSearch() const { return m_savedSearch; }
    // The root element "community_config", null until load made or read it.
    const rapidxml::xml_node<char>* root() const { return m_document.first_node(); }
    // The document as written to the file.
    std::vector<unsigned char> printed() const;

    // The bits savedSearch's flags take after a load or a save: the search bit and 4.
    static constexpr int32_t savedFlags = OnlineFeed::searchFlag | 4;

private:
    bool writeFile() const;

    std::vector<char> m_text; // the file's text the document was parsed in place from
    rapidxml::xml_document<char> m_document;
    OnlineFeed m_savedSearch;
};
