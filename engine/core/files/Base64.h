#pragma once

namespace engine {

// Decodes base64 text (standard alphabet, "=" padding). Bytes outside the
// alphabet are skipped; the first "=" ends the text; a partial group at the end
// of a text without "=" is dropped. A single value before "=" is an error.

// Decodes into `out`, which holds `outCapacity` bytes, and sets the decoded
// length. Returns the number of errors: 0, or 1 for a damaged text or a full
// buffer (the bytes decoded so far are counted).
int base64DecodeInto(const unsigned char* in, unsigned long inLength, unsigned char* out,
                     unsigned long outCapacity, unsigned long* outLength);

// The decoded length with a new buffer (delete[] by the caller); 0 with a null
// buffer on an error.
unsigned long base64Decode(const unsigned char* in, unsigned long inLength, unsigned char** out);

} // namespace engine
