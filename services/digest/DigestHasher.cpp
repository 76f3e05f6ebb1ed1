/*
 * Builds string hashing, file hashing and the self-test from the reset, update and finish steps
 * that a subclass supplies. The hash methods share the object's one context and reset it first, so
 * they discard whatever an earlier update() left there.
 */
#include "services/digest/DigestHasher.h"

#include "services/digest/HashError.h"

#include <cstdio>
#include <cstring>
#include <memory>

std::string DigestHasher::selfTest() {
    std::string digest = hashString(selfTestSentence);
    std::string expected = testDigest();
    if (digest != expected)
        throw HashError(2, "hashlib test-error: \"" + digest + "\" is not \"" + expected +
                               "\" as supposed to be.");
    return digest;
}

std::string DigestHasher::hashString(const std::string& text) {
    reset();
    update(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return finish();
}

std::string DigestHasher::hashFile(const std::string& path) {
    reset();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    const std::string error = "Cannot read file \"" + path + "\".";
    if (!file)
        throw HashError(1, error);
    uint8_t block[1024];
    for (;;) {
        // The last block is hashed with its real length: a file of 2500 bytes comes as 1024, 1024
        // and 452. An empty file makes no update and gets the digest of the empty message.
        size_t count = std::fread(block, 1, sizeof block, file.get());
        if (count == 0)
            break;
        update(block, count);
    }
    // A read that stops on an error (a folder, an I/O fault) is not the file's whole content.
    if (std::ferror(file.get()))
        throw HashError(1, error);
    return finish();
}
