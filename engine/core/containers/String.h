#pragma once

#include "engine/core/base/Object.h"

#include <cstdarg>
#include <string>

namespace engine {

// A boxed text.
class String : public Object {
public:
    explicit String(const char* text) : m_text(text) {}
    explicit String(std::string text) : m_text(std::move(text)) {}

    Object* makeCopy(CopyTarget* target) override;
    bool isSameObject(const Object* other) const override;
    void acceptVisitor(DataVisitor& visitor) override;

    static String* create(const std::string& text);
    static String* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The bytes up to the first zero; null for a null block.
    static String* createWithData(const unsigned char* data, unsigned long length);
    // The whole file (read in binary) as a text; null when nothing could be read.
    // Built with the file layer, which it reads through.
    static String* createWithContentsOfFile(const std::string& filename);

    // Formats into a 102,400-byte work buffer: longer output is cut at 102,399 characters.
    bool initWithFormat(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    const char* text() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    uint32_t length() const { return static_cast<uint32_t>(m_text.size()); }

    int toInt() const;
    float toFloat() const;
    double toDouble() const;
    bool toBool() const;
    int compare(const char* other) const;

private:
    std::string m_text;
};

} // namespace engine
