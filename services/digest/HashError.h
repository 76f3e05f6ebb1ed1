#pragma once

#include <stdexcept>
#include <string>

// What the digest hashers throw. Code 1: a file cannot be read; code 2: the self-test failed.
class HashError : public std::runtime_error {
public:
    HashError(int code, const std::string& message) : std::runtime_error(message), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};
