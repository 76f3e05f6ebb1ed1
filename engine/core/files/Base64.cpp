/*
 * Turns base64 text into bytes by looking up each character's 6-bit value in a table built at
 * compile time and gathering four values into 24 bits, or three bytes. base64Decode sizes and
 * allocates a buffer, then runs base64DecodeInto on it.
 */
#include "engine/core/files/Base64.h"

#include <array>
#include <new>

namespace engine {

namespace {

constexpr int kNotInAlphabet = -1;

constexpr std::array<int, 256> makeValues() {
    std::array<int, 256> values{};
    for (int& value : values)
        value = kNotInAlphabet;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(alphabet[i])] = i;
    return values;
}

constexpr std::array<int, 256> kValues = makeValues();

} // namespace

int base64DecodeInto(const unsigned char* in, unsigned long inLength, unsigned char* out,
                     unsigned long outCapacity, unsigned long* outLength) {
    unsigned long written = 0;
    auto emit = [&](unsigned value) {
        if (written == outCapacity)
            return false;
        // The cast keeps the low 8 bits, so callers shift without masking.
        out[written++] = static_cast<unsigned char>(value);
        return true;
    };
    unsigned group = 0;
    int pending = 0;
    int errors = 0;
    for (unsigned long i = 0; i < inLength && errors == 0; ++i) {
        // Two pending values hold 12 bits, of which 4 are padding; three hold 18, of which 2 are
        // padding. So "TQ==" gives "M" and "TWE=" gives "Ma".
        if (in[i] == '=') {
            if (pending == 1)
                errors = 1;
            else if (pending == 2)
                errors = emit(group >> 4) ? 0 : 1;
            else if (pending == 3)
                errors = emit(group >> 10) && emit(group >> 2) ? 0 : 1;
            pending = 0;
            break;
        }
        int value = kValues[in[i]];
        if (value == kNotInAlphabet)
            continue;
        group = (group << 6) | static_cast<unsigned>(value);
        if (++pending == 4) {
            if (!(emit(group >> 16) && emit(group >> 8) && emit(group)))
                errors = 1;
            group = 0;
            pending = 0;
        }
    }
    *outLength = written;
    return errors;
}

unsigned long base64Decode(const unsigned char* in, unsigned long inLength, unsigned char** out) {
    *out = nullptr;
    // Every four text bytes give at most three bytes.
    const unsigned long capacity = inLength / 4 * 3 + 3;
    // The extra three bytes cover a short group: "TQ=" counts as zero full groups yet decodes to
    // one byte.
    auto* buffer = new (std::nothrow) unsigned char[capacity];
    if (!buffer)
        return 0;
    unsigned long length = 0;
    if (base64DecodeInto(in, inLength, buffer, capacity, &length) != 0) {
        delete[] buffer;
        return 0;
    }
    *out = buffer;
    // An empty text also gives 0, so only the non-null buffer tells it from an error.
    return length;
}

} // namespace engine
