#pragma once

#include "engine/core/files/SAXDelegator.h"

#include <string>
#include <vector>

namespace engine {

class Array;
class Dictionary;
class Object;

enum class SAXResult { Dictionary = 1, Array = 2 };
enum class SAXState { None = 0, Key = 1, Dict = 2, Integer = 3, Real = 4, String = 5, Array = 6 };

// Builds dictionaries, arrays and texts from the events of a property list.
// Every scalar becomes a text: "integer", "real" and "string" keep their text,
// "true" and "false" become "1" and "0"; other elements ("date", "data") add
// nothing. The first container of the requested kind is the result.
class DictMaker : public SAXDelegator {
public:
    explicit DictMaker(SAXResult resultKind) : m_resultKind(resultKind) {}
    // Frees the working state; the result is not released (see the take functions).
    ~DictMaker() override;
    DictMaker(const DictMaker&) = delete;
    DictMaker& operator=(const DictMaker&) = delete;

    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    void textHandler(const char* text, int length) override;

    // The result with the maker's reference, which passes to the caller; null when
    // no container of the requested kind was opened.
    Dictionary* takeRootDictionary();
    Array* takeRootArray();

private:
    void placeValue(Object* value);

    SAXResult m_resultKind;
    Array* m_rootArray = nullptr;
    Dictionary* m_rootDictionary = nullptr;
    Dictionary* m_currentDictionary = nullptr;
    std::vector<Dictionary*> m_dictionaryStack;
    std::string m_currentKey;
    std::string m_currentValue;
    SAXState m_state = SAXState::None;
    Array* m_currentArray = nullptr;
    std::vector<Array*> m_arrayStack;
    std::vector<SAXState> m_stateStack;
    // Containers that neither are the result nor have a parent (a second top-level
    // container, or one of the other kind): kept alive until the maker goes, so
    // that what is opened inside them has a live place to go.
    std::vector<Object*> m_unowned;
};

} // namespace engine
