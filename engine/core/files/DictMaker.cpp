/*
 * Builds a tree of containers from parser events. startElement() creates each container, hangs it
 * in the innermost open one and pushes it on the stacks; textHandler() collects keys and values,
 * and endElement() places finished values or pops the stacks. m_stateStack tells which kind of
 * container is innermost, and the dictionary and array stacks hold the open ones of each kind. The
 * result must be taken before the maker goes, as its destructor leaves it unreleased.
 */
#include "engine/core/files/DictMaker.h"

#include "engine/core/containers/Array.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"

#include <cstring>

namespace engine {

DictMaker::~DictMaker() {
    for (Object* container : m_unowned)
        container->release();
}

Dictionary* DictMaker::takeRootDictionary() {
    Dictionary* root = m_rootDictionary;
    // Clearing the member passes the reference on, so a second call returns null.
    m_rootDictionary = nullptr;
    return root;
}

Array* DictMaker::takeRootArray() {
    Array* root = m_rootArray;
    m_rootArray = nullptr;
    return root;
}

void DictMaker::startElement(const char* name, const char**) {
    if (std::strcmp(name, "dict") == 0) {
        auto* dictionary = new Dictionary();
        m_currentDictionary = dictionary;
        bool owned = false;
        if (m_resultKind == SAXResult::Dictionary && !m_rootDictionary) {
            m_rootDictionary = dictionary;
            // This reference is the maker's own, beside the one from new, which is given up below.
            // The result may also have a parent: when a dictionary is wanted and the file starts
            // with an array, the first dictionary inside is both the result and an entry of that
            // array.
            dictionary->retain();
            owned = true;
        }
        m_state = SAXState::Dict;
        if (!m_stateStack.empty()) {
            // The parent is looked up before the new container is pushed; afterwards the top of
            // the stacks would be the container itself.
            if (m_stateStack.back() == SAXState::Array)
                m_arrayStack.back()->addObject(dictionary);
            else
                m_dictionaryStack.back()->setObject(dictionary, m_currentKey);
            owned = true;
        }
        if (owned)
            dictionary->release();
        else
            m_unowned.push_back(dictionary);
        m_stateStack.push_back(SAXState::Dict);
        m_dictionaryStack.push_back(dictionary);
    } else if (std::strcmp(name, "key") == 0) {
        m_state = SAXState::Key;
    } else if (std::strcmp(name, "integer") == 0) {
        m_state = SAXState::Integer;
    } else if (std::strcmp(name, "real") == 0) {
        m_state = SAXState::Real;
    } else if (std::strcmp(name, "string") == 0) {
        m_state = SAXState::String;
    } else if (std::strcmp(name, "array") == 0) {
        auto* array = new Array();
        array->initWithCapacity(1);
        m_currentArray = array;
        bool owned = false;
        if (m_resultKind == SAXResult::Array && !m_rootArray) {
            m_rootArray = array;
            array->retain();
            owned = true;
        }
        m_state = SAXState::Array;
        if (!m_stateStack.empty()) {
            if (m_stateStack.back() == SAXState::Dict)
                m_dictionaryStack.back()->setObject(array, m_currentKey);
            else
                m_arrayStack.back()->addObject(array);
            owned = true;
        }
        if (owned)
            array->release();
        else
            m_unowned.push_back(array);
        m_stateStack.push_back(SAXState::Array);
        m_arrayStack.push_back(array);
    } else {
        m_state = SAXState::None;
    }
}

// Takes over the caller's reference: the release at the end leaves the value to its container, or
// frees it when there is none. Outside any open container the value is treated as a dictionary
// entry.
void DictMaker::placeValue(Object* value) {
    SAXState container = m_stateStack.empty() ? SAXState::Dict : m_stateStack.back();
    if (container == SAXState::Array) {
        if (m_currentArray)
            m_currentArray->addObject(value);
    } else if (m_currentDictionary) {
        m_currentDictionary->setObject(value, m_currentKey);
    }
    value->release();
}

void DictMaker::endElement(const char* name) {
    if (std::strcmp(name, "dict") == 0) {
        if (!m_stateStack.empty())
            m_stateStack.pop_back();
        if (!m_dictionaryStack.empty())
            m_dictionaryStack.pop_back();
        if (!m_dictionaryStack.empty())
            m_currentDictionary = m_dictionaryStack.back();
    } else if (std::strcmp(name, "array") == 0) {
        if (!m_stateStack.empty())
            m_stateStack.pop_back();
        if (!m_arrayStack.empty())
            m_arrayStack.pop_back();
        if (!m_arrayStack.empty())
            m_currentArray = m_arrayStack.back();
    } else if (std::strcmp(name, "true") == 0) {
        // "true" and "false" carry their value in the element name, so the text is fixed here and
        // m_currentValue is not touched.
        placeValue(new String("1"));
    } else if (std::strcmp(name, "false") == 0) {
        placeValue(new String("0"));
    } else if (std::strcmp(name, "string") == 0 || std::strcmp(name, "integer") == 0 ||
               std::strcmp(name, "real") == 0) {
        placeValue(new String(m_currentValue));
        // Without this the next value would be appended to this one. An element without text gives
        // an empty String.
        m_currentValue.clear();
    }
    // Makes textHandler() ignore the white space between elements, which would otherwise replace
    // the key just read.
    m_state = SAXState::None;
}

void DictMaker::textHandler(const char* text, int length) {
    if (m_state == SAXState::None || length < 0)
        return;
    switch (m_state) {
    case SAXState::Key:
        m_currentKey.assign(text, static_cast<size_t>(length));
        break;
    case SAXState::Integer:
    case SAXState::Real:
    case SAXState::String:
        // A parser may deliver one text in several calls, so the pieces are joined until
        // endElement() places the value.
        m_currentValue.append(text, static_cast<size_t>(length));
        break;
    default:
        break;
    }
}

} // namespace engine
