/*
 * Checks the conversion from UTF-8 to UTF-16 and the helpers that classify and trim white space.
 * The converter is tested in two forms: one returns a new array for a whole string, the other
 * fills a given buffer and moves the caller's pointers.
 */
#include "engine/core/files/Unicode.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

TEST(UnicodeTest, Utf8ToUtf16) {
    struct Case {
        std::string utf8;
        bool converts;
        std::u16string utf16;
    };
    // The first case needs a surrogate pair. U+1F600 minus 0x10000 is 0xF600; its upper ten bits,
    // 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
    const Case cases[] = {
        {"\xF0\x9F\x98\x80", true, u"\xD83D\xDE00"},
        {"\xF4\x8F\xBF\xBF", true, u"\xDBFF\xDFFF"},
        {"a\xC3\xA9\xE2\x82\xAC", true, u"a\u00E9\u20AC"},
        {"", true, u""},
        {"\xED\xA0\x80", false, u""}, // an encoded surrogate
        {"\xC3", false, u""},         // cut inside a sequence
        {"ab\xE2\x82", false, u""},
        {"\xC0\x80", false, u""},             // overlong
        {"\xE0\x9F\xBF", false, u""},         // overlong
        {"\xF0\x8F\xBF\xBF", false, u""},     // overlong
        {"\xF4\x90\x80\x80", false, u""},     // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", false, u""}, // five bytes
        {"\x80", false, u""},                 // a lone continuation byte
        {"\xC3\x28", false, u""},             // a continuation byte missing
        {"\xED\x28\x80", false, u""},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that a length left unset cannot pass, not even for the empty text.
        int length = -1;
        char16_t* text = utf8ToUtf16(c.utf8.c_str(), &length);
        EXPECT_EQ(text != nullptr, c.converts) << c.utf8;
        if (text) {
            EXPECT_EQ(std::u16string(text), c.utf16) << c.utf8;
            EXPECT_EQ(length, static_cast<int>(c.utf16.size())) << c.utf8;
        }
        // The caller owns the array. Deleting null does nothing, so refused input needs no branch.
        delete[] text;
    }
    EXPECT_EQ(utf8ToUtf16(nullptr), nullptr);
}

TEST(UnicodeTest, ConversionStopsBeforeASequenceThatDoesNotFit) {
    // After "a" one unit of the target is left, but the four-byte sequence needs two. Both
    // pointers must stop in front of it, so that a caller can go on from there without losing half
    // a pair.
    const unsigned char text[] = {'a', 0xF0, 0x9F, 0x98, 0x80, 'b'};
    char16_t target[2] = {};
    const unsigned char* source = text;
    char16_t* out = target;
    EXPECT_EQ(convertUtf8ToUtf16(&source, text + sizeof text, &out, target + 2, false),
              Utf8ConversionResult::TargetFull);
    EXPECT_EQ(source, text + 1);
    EXPECT_EQ(out, target + 1);

    source = text;
    out = target;
    // The source now ends after two of the four bytes, and again the pointer stays at the start of
    // the sequence.
    EXPECT_EQ(convertUtf8ToUtf16(&source, text + 3, &out, target + 2, false),
              Utf8ConversionResult::SourceExhausted);
    EXPECT_EQ(source, text + 1);
}

TEST(UnicodeTest, WhiteSpace) {
    for (char16_t unit :
         {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000})
        EXPECT_TRUE(isUnicodeSpace(unit)) << std::hex << static_cast<int>(unit);
    // The type is spelled out because the list mixes int and char, from which no common element
    // type can be deduced.
    for (char16_t unit : std::initializer_list<char16_t>{0x08, 0x0E, 'a', 0x1FFF, 0x200B, 0xFEFF, 0x3001})
        EXPECT_FALSE(isUnicodeSpace(unit)) << std::hex << static_cast<int>(unit);

    struct Case {
        std::u16string text;
        std::u16string trimmed;
    };
    const Case cases[] = {
        {u"a b \t\u3000", u"a b"},
        {u"a b", u"a b"},
        {u" \n ", u""},
        {u"", u""},
    };
    for (const Case& c : cases) {
        std::vector<char16_t> text = utf16VectorFromString(c.text.c_str());
        EXPECT_EQ(text.size(), static_cast<size_t>(utf16Length(c.text.c_str())));
        utf16TrimTrailingSpace(text);
        EXPECT_EQ(std::u16string(text.begin(), text.end()), c.trimmed);
    }

    // The result is an index, with -1 when every unit matches or there are none.
    EXPECT_EQ(utf16FindLastNotChar({u'a', u' ', u' '}, u' '), 0);
    EXPECT_EQ(utf16FindLastNotChar({u' ', u' '}, u' '), -1);
    EXPECT_EQ(utf16FindLastNotChar({}, u' '), -1);
}

} // namespace
