#pragma once

#include "engine/core/base/Object.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace engine {

class Array;
class String;

enum class DictionaryKeyKind : int32_t { Unset = 0, Text = 1, Integer = 2 };

// One key and its value; the entries form a list in insertion order.
struct DictionaryEntry {
    std::string textKey; // empty for integer keys
    int32_t intKey = 0;  // 0 for text keys
    Object* object = nullptr;
    DictionaryEntry* prev = nullptr;
    DictionaryEntry* next = nullptr;
};

// Maps text keys or integer keys (one kind per dictionary) to objects, in
// insertion order; a key stored again with another object moves to the end.
class Dictionary : public Object {
public:
    // Walks the entries in insertion order; the entry in hand may be removed.
    class Iterator {
    public:
        explicit Iterator(DictionaryEntry* entry) : m_entry(entry), m_next(entry ? entry->next : nullptr) {}
        DictionaryEntry* operator*() const { return m_entry; }
        Iterator& operator++() {
            m_entry = m_next;
            m_next = m_entry ? m_entry->next : nullptr;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_entry != other.m_entry; }

    private:
        DictionaryEntry* m_entry;
        DictionaryEntry* m_next;
    };

    Dictionary() = default;
    ~Dictionary() override;

    Object* makeCopy(CopyTarget* target) override;
    void acceptVisitor(DataVisitor& visitor) override;

    static Dictionary* create();
    // The root dictionary of a property-list file (autoreleased, or owned by the
    // caller); null when the file does not yield one.
    // Built with the file layer, which they read through.
    static Dictionary* createWithContentsOfFile(const std::string& filename);
    static Dictionary* createWithContentsOfFileNoAutorelease(const std::string& filename);

    uint32_t count() const { return static_cast<uint32_t>(m_count); }
    DictionaryKeyKind keyKind() const { return m_keyKind; }

    void setObject(Object* object, const std::string& key);
    void setObjectForIntKey(Object* object, int32_t key);
    Object* objectForKey(const std::string& key) const;
    Object* objectForIntKey(int32_t key) const;
    // The value when it is a text, else a new empty text.
    String* textForKey(const std::string& key) const;

    void removeObjectForKey(const std::string& key);
    void removeObjectForIntKey(int32_t key);
    void removeObjectsForKeys(Array* keys);
    void removeAllObjects();
    void removeEntry(DictionaryEntry* entry);

    // Keys under which this very object is stored, in insertion order; null when empty.
    Array* allKeysForObject(const Object* object) const;

    Iterator begin() const { return Iterator(m_entries); }
    Iterator end() const { return Iterator(nullptr); }

private:
    void append(DictionaryEntry* entry);
    template <class Key> void store(Object* object, const Key& key);
    DictionaryEntry* find(const std::string& key) const;
    DictionaryEntry* find(int32_t key) const;

    DictionaryEntry* m_entries = nullptr;
    DictionaryEntry* m_last = nullptr;
    DictionaryKeyKind m_keyKind = DictionaryKeyKind::Unset;
    size_t m_count = 0;
    std::unordered_map<std::string, DictionaryEntry*> m_textIndex;
    std::unordered_map<int32_t, DictionaryEntry*> m_intIndex;
};

} // namespace engine
