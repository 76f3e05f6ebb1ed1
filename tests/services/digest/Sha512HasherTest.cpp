/*
 * Checks a SHA-512 hasher against three kinds of evidence. Strings are compared with fixed
 * digests, and files of awkward sizes with what the system's sha512sum command prints for the same
 * path. The failure paths are driven with unreadable paths and with a subclass that expects the
 * wrong digest, and each must throw a HashError with its own code and exact text. File tests write
 * into a TempTree first, because both the hasher and the command read from disk.
 */
#include "services/digest/Sha512Hasher.h"
#include "services/digest/HashError.h"

#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

TEST(Sha512HasherTest, StandardTestVectors) {
    struct Case {
        std::string message;
        std::string digest;
    };
    // The third message is 112 bytes: with the 1 marker byte and the 16-byte length it needs 129
    // bytes, so its padding spills into a second 128-byte block.
    const Case cases[] = {
        {"", "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
             "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {"abc", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
         "mnopqrstnopqrstu",
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
         "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
        {"The quick brown fox jumps over the lazy dog",
         "07e547d9586f6a73f73fbac0435ed76951218fb7d0c8d788a309d785436bbb64"
         "2e93a252a954f23912547d1e8a3b5ed6e1bfd7097821233fa0538f3db854fee6"},
    };
    Sha512Hasher hasher;
    for (const Case& c : cases)
        EXPECT_EQ(hasher.hashString(c.message), c.digest) << '"' << c.message << '"';
    EXPECT_EQ(hasher.selfTest(), hasher.testDigest());
}

std::string sha512sumOf(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("sha512sum '" + path + "'").c_str(), "r"), pclose);
    // 128 hex digits plus a terminator; the zero fill is what ends the string, since fread adds
    // none.
    char digest[129] = {};
    // The command prints the digest before the file name, so the first 128 characters suffice. A
    // short read, for example when the command is not installed, returns a text that can equal no
    // digest, and the comparison fails.
    if (!pipe || std::fread(digest, 1, 128, pipe.get()) != 128)
        return "sha512sum failed";
    return digest;
}

// Files around the 1024-byte read blocks and the 128-byte blocks of the algorithm (112 bytes is
// where the length no longer fits into the last block).
TEST(Sha512HasherTest, FilesEqualSha512sum) {
    TempTree tree;
    Sha512Hasher hasher;
    for (size_t size : {0, 111, 112, 127, 128, 1023, 1024, 1025}) {
        std::string bytes(size, '\0');
        // The bytes depend on position and size, so misplaced or repeated blocks change the
        // digest: for size 111 they start 111, 118, 125.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + size);
        std::string path = tree.write("file" + std::to_string(size), bytes);
        EXPECT_EQ(hasher.hashFile(path), sha512sumOf(path)) << size << " bytes";
    }
}

TEST(Sha512HasherTest, Errors) {
    TempTree tree;
    Sha512Hasher hasher;
    const std::string missing = tree.path("missing.xml");
    for (const std::string& path : {missing, tree.makeFolder("folder")}) {
        try {
            hasher.hashFile(path);
            ADD_FAILURE() << path << " was hashed";
        } catch (const HashError& error) {
            EXPECT_EQ(error.code(), 1);
            EXPECT_EQ(std::string(error.what()), "Cannot read file \"" + path + "\".");
        }
    }

    // A hasher whose algorithm disagrees with its expected digest fails its self-test.
    struct Broken : Sha512Hasher {
        // The self-test gets its expected value through this virtual call, so the real digest is
        // compared with "0".
        std::string testDigest() override { return "0"; }
    } broken;
    try {
        broken.selfTest();
        ADD_FAILURE() << "the self-test passed";
    } catch (const HashError& error) {
        EXPECT_EQ(error.code(), 2);
        EXPECT_EQ(std::string(error.what()),
                  "hashlib test-error: \"" + hasher.testDigest() + "\" is not \"0\" as supposed to be.");
    }
}

} // namespace
