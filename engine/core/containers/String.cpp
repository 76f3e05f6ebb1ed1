/*
 * Wraps a std::string as an Object, with ways to build it from text, a printf format or raw bytes,
 * and conversions to numbers and bool. The static creators pass a new object to
 * initAndAutorelease, while makeCopy returns a bare new one.
 */
#include "engine/core/containers/String.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/DataVisitor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace engine {

namespace {
constexpr size_t kFormatBufferSize = 100 * 1024;
}

String* String::create(const std::string& text) {
    return initAndAutorelease(new String(text), alreadyInitialised);
}

String* String::createWithFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    String* value =
        initAndAutorelease(new String(""), [&](String* s) { return s->initWithFormat(format, args); });
    va_end(args);
    return value;
}

String* String::createWithData(const unsigned char* data, unsigned long length) {
    if (!data)
        return nullptr;
    const char* text = reinterpret_cast<const char*>(data);
    // The length bounds the search for a zero, so the block needs no terminator: the five bytes a,
    // b, 0, c, d give "ab".
    return initAndAutorelease(new String(std::string(text, strnlen(text, length))), alreadyInitialised);
}

// Uses up args, so the caller must not read them again before va_end.
bool String::initWithFormat(const char* format, va_list args) {
    std::vector<char> buffer(kFormatBufferSize);
    vsnprintf(buffer.data(), buffer.size(), format, args);
    m_text = buffer.data();
    return true;
}

// Reads a leading number and ignores the rest: "12px" gives 12, and "px" gives 0.
int String::toInt() const {
    return m_text.empty() ? 0 : std::atoi(m_text.c_str());
}

float String::toFloat() const {
    return m_text.empty() ? 0.0f : static_cast<float>(std::atof(m_text.c_str()));
}

double String::toDouble() const {
    return m_text.empty() ? 0.0 : std::atof(m_text.c_str());
}

// The match is exact, so "False" and "0.0" count as true.
bool String::toBool() const {
    return !(m_text.empty() || m_text == "0" || m_text == "false");
}

int String::compare(const char* other) const {
    int result = std::strcmp(m_text.c_str(), other);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

Object* String::makeCopy(CopyTarget*) {
    return new String(m_text);
}

// Compares the text, not the address; null or another type gives false.
bool String::isSameObject(const Object* other) const {
    auto* text = dynamic_cast<const String*>(other);
    return text && text->m_text == m_text;
}

void String::acceptVisitor(DataVisitor& visitor) {
    visitor.visitString(this);
}

// The typed visit falls back to the plain one unless a visitor overrides it.
void DataVisitor::visitString(const String* value) {
    visitObject(value);
}

} // namespace engine
