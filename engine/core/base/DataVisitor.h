#pragma once

namespace engine {

class Object;
class Set;
class Dictionary;
class Array;
class String;
class Double;
class Float;
class Integer;
class Bool;

// Double dispatch over the value kinds. Every typed visit falls back to
// visitObject unless a visitor overrides it; each fallback is defined beside its type.
class DataVisitor {
public:
    virtual ~DataVisitor() = default;
    virtual void visitObject(const Object* value) = 0;
    virtual void visitSet(const Set* value);
    virtual void visitDictionary(const Dictionary* value);
    virtual void visitArray(const Array* value);
    virtual void visitString(const String* value);
    virtual void visitDouble(const Double* value);
    virtual void visitFloat(const Float* value);
    virtual void visitInteger(const Integer* value);
    virtual void visitBool(const Bool* value);
};

} // namespace engine
