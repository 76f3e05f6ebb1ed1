// The reader of the game's XML definition files on arbitrary bytes: the text is refused (too deep
// or not well-formed, the document left empty) or parsed, and every element of the document can
// then be walked and its attributes read.
#include "services/gamedata/XmlElements.h"
#include "services/util/XmlText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

size_t walk(const XmlNode* root) {
    // Depth first without recursion, as deep as the reader allowed.
    size_t elements = 0;
    std::vector<const XmlNode*> pending{root};
    while (!pending.empty()) {
        const XmlNode* node = pending.back();
        pending.pop_back();
        ++elements;
        xmlIntAttribute(node, "id", -1);
        xmlColorAttributes(node);
        for (const XmlNode* child = firstChildElement(node); child; child = nextSiblingElement(child))
            pending.push_back(child);
    }
    return elements;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A heap copy of exactly the text and its end mark, so that AddressSanitizer sees a read past it.
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::copy(data, data + size, text.get());
    text[size] = '\0';
    rapidxml::xml_document<char> document;
    if (!parseXmlText(document, text.get())) {
        if (document.first_node())
            __builtin_trap();
        return 0;
    }
    if (const XmlNode* root = rootElement(&document))
        walk(root);
    return 0;
}
