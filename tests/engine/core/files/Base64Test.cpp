/*
 * Pins which texts the Base64 decoder accepts and how its two forms report the result. One form
 * allocates the output and returns its length; the other fills a buffer of the caller's and
 * returns 1 when the room runs out, 0 when the data fits.
 */
#include "engine/core/files/Base64.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

const unsigned char* bytesOf(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

TEST(Base64Test, Decoding) {
    struct Case {
        std::string text;
        bool decodes;
        std::string bytes;
    };
    const Case cases[] = {
        {"TWFu", true, "Man"},
        {"TWE=", true, "Ma"},
        {"TQ==", true, "M"},
        {"T=", false, ""},
        {"TW\r\nFu\n", true, "Man"}, // line breaks are skipped
        {" T!W*F.u ", true, "Man"},  // so is every byte outside the alphabet
        {"TWFuTQ", true, "Man"},     // a partial group at the end is dropped
        {"TWFu=TWFu", true, "Man"},  // the first "=" ends the text
        {"", true, ""},
        {"+/+/", true, "\xfb\xff\xbf"},
        {"AAAA", true, std::string(3, '\0')},
    };
    for (const Case& c : cases) {
        // Starts from a pointer that is not null, so a failed decode passes only if it sets the
        // pointer to null itself.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        unsigned long length = base64Decode(bytesOf(c.text), c.text.size(), &out);
        // The pointer tells success, not the length: empty text decodes to zero bytes with a
        // non-null pointer.
        EXPECT_EQ(out != nullptr, c.decodes) << c.text;
        std::string bytes = out ? std::string(reinterpret_cast<char*>(out), length) : std::string();
        EXPECT_EQ(bytes, c.bytes) << c.text;
        delete[] out;
    }
}

TEST(Base64Test, DecodingIntoABufferStopsWhenItIsFull) {
    unsigned char out[4] = {};
    unsigned long length = 99;
    const std::string text = "TWFuTWFu";
    EXPECT_EQ(base64DecodeInto(bytesOf(text), text.size(), out, 4, &length), 1);
    // Four of the six decoded bytes fit, and the length counts those written.
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "ManM");
    const std::string padded = "TWE=";
    EXPECT_EQ(base64DecodeInto(bytesOf(padded), padded.size(), out, 1, &length), 1);
    EXPECT_EQ(base64DecodeInto(bytesOf(padded), padded.size(), out, 2, &length), 0);
    EXPECT_EQ(length, 2u);
}

} // namespace
