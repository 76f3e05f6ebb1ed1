#pragma once

#include "services/util/XmlAttributes.h"

// Walking the elements of a parsed definition document. Text and other non-element nodes are
// passed over.

// The first child element of `node` (with that name, when a name is given); null when none.
XmlNode* firstChildElement(const XmlNode* node, const char* name = nullptr);
// The next sibling element of `node` (with that name, when a name is given); null when none.
XmlNode* nextSiblingElement(const XmlNode* node, const char* name = nullptr);
// The last child element of `node`; null when none.
XmlNode* lastChildElement(const XmlNode* node);
// The element before `node` among its siblings; null when none.
XmlNode* previousSiblingElement(const XmlNode* node);
// The document's first element, its root; null for an empty document.
XmlNode* rootElement(const XmlNode* document);
