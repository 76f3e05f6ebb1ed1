/*
 * Keeps each value in a heap entry that belongs to two structures at once: a linked list that
 * holds the order and a hash index that finds the entry by key. The first store fixes the key
 * kind, which then decides which of the two indexes append and removeEntry work on. Storing goes
 * through store, which retains the value; removal goes through removeEntry, which releases it.
 * Lookups return the stored pointer without adding a reference.
 */
#include "engine/core/containers/Dictionary.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/DataVisitor.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Integer.h"
#include "engine/core/containers/String.h"

namespace engine {

namespace {
DictionaryEntry* newEntry(const std::string& key) {
    auto* entry = new DictionaryEntry();
    entry->textKey = key;
    return entry;
}

DictionaryEntry* newEntry(int32_t key) {
    auto* entry = new DictionaryEntry();
    entry->intKey = key;
    return entry;
}

// The key's type picks the overload, and a kind once set stays, even after the last entry is
// removed.
void setKind(DictionaryKeyKind& kind, const std::string&) {
    if (kind == DictionaryKeyKind::Unset)
        kind = DictionaryKeyKind::Text;
}

void setKind(DictionaryKeyKind& kind, int32_t) {
    if (kind == DictionaryKeyKind::Unset)
        kind = DictionaryKeyKind::Integer;
}
} // namespace

Dictionary::~Dictionary() {
    removeAllObjects();
}

Dictionary* Dictionary::create() {
    return initAndAutorelease(new Dictionary(), alreadyInitialised);
}

DictionaryEntry* Dictionary::find(const std::string& key) const {
    auto it = m_textIndex.find(key);
    return it == m_textIndex.end() ? nullptr : it->second;
}

DictionaryEntry* Dictionary::find(int32_t key) const {
    auto it = m_intIndex.find(key);
    return it == m_intIndex.end() ? nullptr : it->second;
}

// The key must not be in the index yet, or the older entry would stay in the list where no lookup
// reaches it.
void Dictionary::append(DictionaryEntry* entry) {
    entry->prev = m_last;
    entry->next = nullptr;
    if (m_last)
        m_last->next = entry;
    else
        m_entries = entry;
    m_last = entry;
    ++m_count;
    if (m_keyKind == DictionaryKeyKind::Integer)
        m_intIndex[entry->intKey] = entry;
    else
        m_textIndex[entry->textKey] = entry;
}

// A null object changes nothing, so a value already under the key stays. With a and b stored,
// another object under a gives the order b, a, and the count goes 2, 1, 2.
template <class Key> void Dictionary::store(Object* object, const Key& key) {
    if (!object)
        return;
    setKind(m_keyKind, key);
    DictionaryEntry* existing = find(key);
    if (existing && existing->object == object)
        return;
    Object* old = existing ? existing->object : nullptr;
    if (old) {
        // Keep the old value alive until the new one is stored.
        old->retain();
        removeEntry(existing);
    }
    object->retain();
    DictionaryEntry* entry = newEntry(key);
    entry->object = object;
    append(entry);
    // The old value may be destroyed here, when list, index and count already describe the new
    // one.
    if (old)
        old->release();
}

void Dictionary::setObject(Object* object, const std::string& key) {
    store(object, key);
}

void Dictionary::setObjectForIntKey(Object* object, int32_t key) {
    store(object, key);
}

Object* Dictionary::objectForKey(const std::string& key) const {
    // This holds for an unset kind too, so a dictionary that never stored a value answers null
    // without a search.
    if (m_keyKind != DictionaryKeyKind::Text)
        return nullptr;
    DictionaryEntry* entry = find(key);
    return entry ? entry->object : nullptr;
}

Object* Dictionary::objectForIntKey(int32_t key) const {
    if (m_keyKind != DictionaryKeyKind::Integer)
        return nullptr;
    DictionaryEntry* entry = find(key);
    return entry ? entry->object : nullptr;
}

String* Dictionary::textForKey(const std::string& key) const {
    if (auto* text = dynamic_cast<String*>(objectForKey(key)))
        return text;
    return String::create("");
}

void Dictionary::removeObjectForKey(const std::string& key) {
    if (m_keyKind == DictionaryKeyKind::Unset)
        return;
    if (DictionaryEntry* entry = find(key))
        removeEntry(entry);
}

void Dictionary::removeObjectForIntKey(int32_t key) {
    if (m_keyKind == DictionaryKeyKind::Unset)
        return;
    if (DictionaryEntry* entry = find(key))
        removeEntry(entry);
}

void Dictionary::removeObjectsForKeys(Array* keys) {
    if (!keys)
        return;
    for (Object* key : *keys) {
        // A null key ends the removal; keys after it are not looked at.
        if (!key)
            break;
        // The cast is unchecked, so the array must hold String objects.
        removeObjectForKey(static_cast<String*>(key)->str());
    }
}

void Dictionary::removeAllObjects() {
    for (DictionaryEntry* entry : *this)
        removeEntry(entry);
}

void Dictionary::removeEntry(DictionaryEntry* entry) {
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        m_entries = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    else
        m_last = entry->prev;
    if (m_keyKind == DictionaryKeyKind::Integer)
        m_intIndex.erase(entry->intKey);
    else
        m_textIndex.erase(entry->textKey);
    --m_count;
    // Released last, so a destructor that reaches back here no longer finds the entry.
    Object* object = entry->object;
    delete entry;
    object->release();
}

// When entries exist but none holds the object, the result is an empty array, not null.
Array* Dictionary::allKeysForObject(const Object* object) const {
    if (m_count == 0)
        return nullptr;
    Array* keys = Array::create();
    for (DictionaryEntry* entry : *this) {
        if (entry->object != object)
            continue;
        Object* key = m_keyKind == DictionaryKeyKind::Integer
                          ? static_cast<Object*>(new Integer(entry->intKey))
                          : new String(entry->textKey);
        keys->addObject(key);
        key->release();
    }
    return keys;
}

Object* Dictionary::makeCopy(CopyTarget*) {
    auto* result = new Dictionary();
    for (DictionaryEntry* entry : *this) {
        // Values are copied too, and one whose copy is null is left out, so the result can hold
        // fewer entries.
        Object* copy = entry->object->copy();
        if (!copy)
            continue;
        if (m_keyKind == DictionaryKeyKind::Integer)
            result->setObjectForIntKey(copy, entry->intKey);
        else
            result->setObject(copy, entry->textKey);
        // The result holds its own reference by now.
        copy->release();
    }
    return result;
}

void Dictionary::acceptVisitor(DataVisitor& visitor) {
    visitor.visitDictionary(this);
}

// The typed visit falls back to the plain one unless a visitor overrides it.
void DataVisitor::visitDictionary(const Dictionary* value) {
    visitObject(value);
}

} // namespace engine
