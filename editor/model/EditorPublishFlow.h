#pragma once

#include <cstdint>

class EditorPublishPreview;

// The publish flow as the controller sees it (the editor scene's child 32): the controller hands it
// the end of its validation play or capture replay, and asks it whether play may be left.
class EditorPublishFlow {
public:
    virtual ~EditorPublishFlow() = default;
    // The flow's state; play in mode 4 may be left only in kShareState.
    virtual int32_t publishState() const = 0;
    // The validation play or the capture replay has ended.
    virtual void onPlayFinished() = 0;
    // The flow as the play HUD's screenshot button uses it.
    virtual EditorPublishPreview* preview() = 0;

    static constexpr int32_t kShareState = 70;
};
