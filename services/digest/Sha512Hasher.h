/*
 * Declares a DigestHasher for SHA-512 that holds its OpenSSL context by raw pointer.
 */
#pragma once

#include "services/digest/DigestHasher.h"

#include <memory>

// Forward declared so that users of this header need no OpenSSL include.
struct evp_md_ctx_st;

// SHA-512 (FIPS 180-4) through libcrypto. Digests are 128 lower-case hexadecimal digits.
class Sha512Hasher : public DigestHasher {
public:
    Sha512Hasher();
    ~Sha512Hasher() override;
    // A copy would hold the same context pointer, and both destructors would free it.
    Sha512Hasher(const Sha512Hasher&) = delete;
    Sha512Hasher& operator=(const Sha512Hasher&) = delete;

    std::string finish() override;
    std::string toText(const uint8_t* bytes, size_t length) override;
    void update(const uint8_t* bytes, size_t length) override;
    void reset() override;
    std::string testDigest() override;

private:
    evp_md_ctx_st* m_context;
};
