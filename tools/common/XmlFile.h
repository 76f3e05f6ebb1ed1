#pragma once
// A data folder's XML definition file read whole into `text` (which must outlive `document`, as the
// parsed document points into it) and parsed with the game's nesting limit.
#include "services/util/XmlText.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tools {

// False, with `error` saying which file and why, when the file cannot be read, is not well-formed
// or nests too deep; the document is then empty.
inline bool readXmlDocument(const std::filesystem::path& file, std::vector<char>& text,
                            rapidxml::xml_document<char>& document, std::string& error) {
    document.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    text.push_back('\0');
    std::string reason;
    if (!parseXmlText(document, text.data(), &reason)) {
        error = file.string() + " is not well-formed (" + reason + ")";
        return false;
    }
    return true;
}

} // namespace tools
