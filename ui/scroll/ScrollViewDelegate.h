#pragma once

namespace engine::ui {

class ScrollView;

// Told of what a scroll view does: every change of its offset, every zoom, and the end of an
// animated scroll.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewScrolled(ScrollView* view) = 0;
    virtual void scrollViewZoomed(ScrollView* view) = 0;
    virtual void scrollViewAnimationEnded(ScrollView*) {}
};

} // namespace engine::ui
