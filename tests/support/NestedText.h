#pragma once

#include <cstddef>
#include <string>

// `open` repeated `depth` times, then `close` as often: a document nested as deep as a hostile file
// might be ("<a>", "</a>" for XML; "[", "]" for JSON).
inline std::string nestedText(const std::string& open, const std::string& close, size_t depth) {
    std::string text;
    text.reserve((open.size() + close.size()) * depth);
    for (size_t i = 0; i < depth; ++i)
        text += open;
    for (size_t i = 0; i < depth; ++i)
        text += close;
    return text;
}
