#pragma once

#include <fstream>
#include <string>

// The whole of a file, read in one go; empty when it cannot be read. (Copying a file through
// stream iterators goes character by character, which the fixtures that read the texts before
// every test cannot afford under the sanitizers.)
inline std::string readFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    const std::streamoff size = in.tellg();
    if (size <= 0)
        return {};
    std::string text(static_cast<size_t>(size), '\0');
    in.seekg(0);
    in.read(text.data(), size);
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}
