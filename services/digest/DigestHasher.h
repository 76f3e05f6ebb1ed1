#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A message digest over a context: an algorithm supplies the five primitives, the base builds
// string and file hashing and the self-test on them. Digests are lower-case hexadecimal text.
class DigestHasher {
public:
    // The digest of the current context as text.
    virtual std::string finish() = 0;
    // Bytes as lower-case hexadecimal digits, high nibble first.
    virtual std::string toText(const uint8_t* bytes, size_t length) = 0;
    virtual void update(const uint8_t* bytes, size_t length) = 0;
    // Starts a new context.
    virtual void reset() = 0;
    // The expected digest of selfTestSentence.
    virtual std::string testDigest() = 0;
    virtual ~DigestHasher() = default;

    // Hashes selfTestSentence and returns the digest; throws HashError code 2 when it differs from
    // testDigest().
    std::string selfTest();
    std::string hashString(const std::string& text);
    // Reads the file in blocks of at most 1024 bytes. Throws HashError code 1 when the file cannot
    // be opened or read.
    std::string hashFile(const std::string& path);

    static constexpr const char* selfTestSentence = "The quick brown fox jumps over the lazy dog";
};
