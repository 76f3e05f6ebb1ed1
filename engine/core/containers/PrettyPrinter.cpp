/*
 * Builds the text of a value tree by double dispatch: a value's acceptVisitor calls back the visit
 * method for its type, which appends to the result. Containers raise the indent, have each child
 * printed by a separate printer through nested, then lower the indent again for the closing tag.
 * The result keeps growing over several visits until clear is called.
 */
#include "engine/core/containers/PrettyPrinter.h"

#include "engine/core/containers/Array.h"
#include "engine/core/containers/Bool.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/Double.h"
#include "engine/core/containers/Float.h"
#include "engine/core/containers/Integer.h"
#include "engine/core/containers/Set.h"
#include "engine/core/containers/String.h"

#include <cstdio>

namespace engine {

namespace {
std::string format(const char* pattern, auto... args) {
    // Holds 63 characters and the closing zero; snprintf cuts what is longer.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}
} // namespace

const char* engineVersionText() {
    return "engine 2.2.5";
}

PrettyPrinter::PrettyPrinter(int indentLevel) {
    setIndentLevel(indentLevel);
}

void PrettyPrinter::setIndentLevel(int level) {
    m_indentLevel = level;
    // A negative level gives no tabs, the same as level 0.
    m_indentText.assign(static_cast<size_t>(level > 0 ? level : 0), '\t');
}

// Containers call this after raising their own level, so the current level is already the deeper
// one. The child printer is a plain PrettyPrinter, so overrides in a derived class do not reach
// nested values.
std::string PrettyPrinter::nested(Object* value) const {
    PrettyPrinter printer(m_indentLevel);
    value->acceptVisitor(printer);
    return printer.getResult();
}

void PrettyPrinter::clear() {
    m_result.clear();
}

std::string PrettyPrinter::getResult() const {
    return m_result;
}

void PrettyPrinter::visitObject(const Object* value) {
    m_result += format("%p", static_cast<const void*>(value));
}

void PrettyPrinter::visitBool(const Bool* value) {
    m_result += value->value ? "true" : "false";
}

void PrettyPrinter::visitInteger(const Integer* value) {
    m_result += format("%d", value->value);
}

void PrettyPrinter::visitFloat(const Float* value) {
    m_result += format("%f", static_cast<double>(value->value));
}

void PrettyPrinter::visitDouble(const Double* value) {
    m_result += format("%lf", value->value);
}

void PrettyPrinter::visitString(const String* value) {
    m_result += value->str();
}

void PrettyPrinter::visitArray(const Array* value) {
    m_result += "\n" + m_indentText + "<array>\n";
    setIndentLevel(m_indentLevel + 1);
    uint32_t index = 0;
    for (Object* element : *value) {
        // The first null element ends the listing.
        if (!element)
            break;
        if (index > 0)
            m_result += "\n";
        // An array holding the integer 7, printed at level 0, gives a line with one tab and "00:
        // 7", between tags without tabs.
        m_result += m_indentText + format("%02d: ", index) + nested(element);
        ++index;
    }
    setIndentLevel(m_indentLevel - 1);
    m_result += "\n" + m_indentText + "</array>";
}

void PrettyPrinter::visitDictionary(const Dictionary* value) {
    m_result += "\n" + m_indentText + "<dict>\n";
    setIndentLevel(m_indentLevel + 1);
    bool first = true;
    for (DictionaryEntry* entry : *value) {
        if (!first)
            m_result += "\n";
        first = false;
        m_result += m_indentText + entry->textKey + ": " + nested(entry->object);
    }
    setIndentLevel(m_indentLevel - 1);
    m_result += "\n" + m_indentText + "</dict>";
}

void PrettyPrinter::visitSet(const Set* value) {
    m_result += "\n" + m_indentText + "<set>\n";
    setIndentLevel(m_indentLevel + 1);
    bool first = true;
    // Members come in address order, so the order of the lines can differ between runs.
    for (Object* member : *value) {
        if (!first)
            m_result += "\n";
        first = false;
        m_result += m_indentText + nested(member);
    }
    setIndentLevel(m_indentLevel - 1);
    m_result += "\n" + m_indentText + "</set>\n";
}

} // namespace engine
