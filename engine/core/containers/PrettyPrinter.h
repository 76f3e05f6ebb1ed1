#pragma once

#include "engine/core/base/DataVisitor.h"

#include <string>

namespace engine {

// Turns a value tree into indented text.
class PrettyPrinter : public DataVisitor {
public:
    explicit PrettyPrinter(int indentLevel = 0);

    void visitObject(const Object* value) override;
    void visitSet(const Set* value) override;
    void visitDictionary(const Dictionary* value) override;
    void visitArray(const Array* value) override;
    void visitString(const String* value) override;
    void visitDouble(const Double* value) override;
    void visitFloat(const Float* value) override;
    void visitInteger(const Integer* value) override;
    void visitBool(const Bool* value) override;

    virtual void clear();
    virtual std::string getResult() const;

private:
    void setIndentLevel(int level);
    // The text a printer one level deeper makes of the value.
    std::string nested(Object* value) const;

    int m_indentLevel;
    std::string m_indentText;
    std::string m_result;
};

// The version text the configuration report shows.
const char* engineVersionText();

} // namespace engine
