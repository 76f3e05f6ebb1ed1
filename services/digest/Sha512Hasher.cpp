/*
 * Computes SHA-512 with OpenSSL's EVP functions on one context that the object owns from
 * constructor to destructor. The context is initialised at construction and again after each
 * finish(), so update() can follow either directly.
 */
#include "services/digest/Sha512Hasher.h"

#include <openssl/evp.h>

#include <new>

Sha512Hasher::Sha512Hasher() : m_context(EVP_MD_CTX_new()) {
    if (!m_context)
        throw std::bad_alloc();
    reset();
}

Sha512Hasher::~Sha512Hasher() {
    EVP_MD_CTX_free(m_context);
}

void Sha512Hasher::reset() {
    EVP_DigestInit_ex(m_context, EVP_sha512(), nullptr);
}

void Sha512Hasher::update(const uint8_t* bytes, size_t length) {
    EVP_DigestUpdate(m_context, bytes, length);
}

std::string Sha512Hasher::finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context, digest, &length);
    // The context is spent; start a new one so that further updates hash a fresh message.
    reset();
    return toText(digest, length);
}

std::string Sha512Hasher::toText(const uint8_t* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        // The high four bits pick the first digit and the low four the second, so 0x2E becomes
        // "2e" and 0x07 keeps its leading zero as "07".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

std::string Sha512Hasher::testDigest() {
    return "07e547d9586f6a73f73fbac0435ed76951218fb7d0c8d788a309d785436bbb64"
           "2e93a252a954f23912547d1e8a3b5ed6e1bfd7097821233fa0538f3db854fee6";
}
