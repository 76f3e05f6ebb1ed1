/*
 * Builds layout records in one expression, so a test can nest nodes, properties and tracks as they
 * nest in the document. Values go into properties and keyframes, those into nodes and tracks, and
 * documentWith wraps the finished root for the writer. Arguments are mostly taken by value and
 * moved into the record.
 */
#pragma once

#include "ui/reader/LayoutFormat.h"

#include <initializer_list>
#include <string>
#include <vector>

// Small builders for layout documents in tests.
namespace layout_test {

using namespace engine::ui;

// The order is floats, integers, strings, so a lone integer needs an empty first list: value({},
// {1}).
inline LayoutValue value(std::vector<float> floats, std::vector<int64_t> integers = {},
                         std::vector<std::string> strings = {}) {
    return LayoutValue{std::move(floats), std::move(integers), std::move(strings)};
}

inline LayoutPropertyRecord property(uint32_t type, std::string name, LayoutValue v, uint8_t platform = 0) {
    return LayoutPropertyRecord{type, std::move(name), platform, std::move(v)};
}

inline LayoutNodeRecord node(std::string className, std::vector<LayoutPropertyRecord> properties = {},
                             std::vector<LayoutNodeRecord> children = {}) {
    LayoutNodeRecord record;
    record.className = std::move(className);
    record.properties = std::move(properties);
    record.children = std::move(children);
    return record;
}

inline LayoutKeyframeRecord keyframe(float time, LayoutValue v, uint32_t easing = 1, float option = 0.0f) {
    return LayoutKeyframeRecord{time, easing, option, std::move(v)};
}

inline LayoutTrackRecord track(std::string name, uint32_t type, std::vector<LayoutKeyframeRecord> keyframes) {
    return LayoutTrackRecord{std::move(name), type, std::move(keyframes)};
}

// The callback and sound lists are left for the caller to fill on the returned record.
inline LayoutTimelineRecord timeline(uint32_t id, std::string name, float duration, int32_t chained = -1) {
    LayoutTimelineRecord record;
    record.id = id;
    record.name = std::move(name);
    record.duration = duration;
    record.chainedId = chained;
    return record;
}

// Empty bytes mean the writer refused the document.
inline std::vector<unsigned char> bytesOf(const LayoutDocument& document) {
    return writeLayoutDocument(document);
}

// Everything but the root keeps the document's default values.
inline LayoutDocument documentWith(LayoutNodeRecord root) {
    LayoutDocument document;
    document.root = std::move(root);
    return document;
}

} // namespace layout_test
