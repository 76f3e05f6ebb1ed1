#pragma once

#include <string>

namespace engine::ui {

// Told the name of every timeline of a document that completes.
class LayoutTimelineDelegate {
public:
    virtual ~LayoutTimelineDelegate() = default;
    virtual void timelineCompleted(const std::string& name) = 0;
};

} // namespace engine::ui
