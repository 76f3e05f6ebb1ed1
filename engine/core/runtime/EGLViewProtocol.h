#pragma once

#include "engine/core/math/Rect.h"
#include "engine/core/math/Size.h"

#include <compare>
#include <cstdint>
#include <map>

namespace engine {

class EGLTouchDelegate;
class Set;
class Touch;

// The platform-independent part of the window view: the frame size (pixels of the drawing area),
// the design size (points the game lays out against), viewport and scissor, the window title, and
// the five touch slots with tap counting. Touch positions come in as pixels of the drawing area with
// y downward and leave as design points.
class EGLViewProtocol {
public:
    EGLViewProtocol();
    virtual ~EGLViewProtocol();
    EGLViewProtocol(const EGLViewProtocol&) = delete;
    EGLViewProtocol& operator=(const EGLViewProtocol&) = delete;

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    // Called before each frame is drawn, before anything is drawn into it.
    virtual void prepareFrame() {}
    virtual void setKeyboardState(bool open) = 0;
    virtual void setTouchDelegate(EGLTouchDelegate* delegate);
    virtual void setScissorInPoints(float x, float y, float width, float height);
    virtual bool isScissorEnabled();
    virtual Rect getScissorRect();
    // A null or empty title changes nothing; the title is kept to 49 characters and shows at the
    // next resize of the window.
    virtual void setWindowTitle(const char* title);
    virtual void handleTouchesBegin(int count, const int* ids, const float* xs, const float* ys,
                                    const float* values);
    virtual void handleTouchesMove(int count, const int* ids, const float* xs, const float* ys,
                                   const float* values);
    virtual void handleTouchesEnd(int count, const int* ids, const float* xs, const float* ys,
                                  const float* values);
    virtual void handleTouchesCancel(int count, const int* ids, const float* xs, const float* ys,
                                     const float* values);

    void setFrameSize(uint32_t width, uint32_t height);
    void getFrameSize(uint32_t& width, uint32_t& height) const {
        width = m_frameWidth;
        height = m_frameHeight;
    }
    void setDesignSize(const Size& size) { m_designSize = size; }
    const Size& getDesignSize() const { return m_designSize; }
    // The GL viewport over the whole drawing area.
    void setViewport();
    const char* getViewName() const { return m_viewName; }

    // Window pixels to design points (the director's frame-to-design scaling).
    void frameToDesign(float& x, float& y) const;
    // The distance within which a second tap counts as the same place: 5 % of the larger design side.
    float getTapRadius() const;

    // How long a tap record lasts, in milliseconds.
    static constexpr double kTapInterval = 500.0;
    static constexpr int kMaxTouches = 5;

protected:
    // Where the drawing area starts inside the window's drawable, in GL coordinates (from the bottom
    // left). Viewport and scissor are placed relative to it.
    virtual void getDrawingAreaOffset(int32_t& x, int32_t& y) const;

    EGLTouchDelegate* m_touchDelegate = nullptr;
    char m_viewName[50];

private:
    // A touch's tap record is kept under its slot and the sequence number its begin got, so that
    // it outlives the touch for the taps that follow (which may take the same slot).
    struct TapKey {
        int32_t slot;
        uint64_t sequence;
        auto operator<=>(const TapKey&) const = default;
    };
    // Where the touch began, when it or a later tap close to it last counted, and the taps in a row
    // so far.
    struct TapRecord {
        Point location;
        double time;
        int32_t count;
    };

    Set* collectEndedTouches(int count, const int* ids, const float* xs, const float* ys,
                             const float* values);
    // Counts the ended touch as the next tap of every live record close to it; the touch gets the
    // longest row.
    void updateTapCounts(Touch* touch, const TapKey& own);
    TapKey tapKeyOf(const Touch* touch) const;

    std::map<TapKey, TapRecord> m_tapRecords;
    // The sequence number of the touch in each slot, and the next one to give out.
    uint64_t m_slotSequence[kMaxTouches] = {};
    uint64_t m_nextSequence = 0;
    uint32_t m_frameWidth = 0;
    uint32_t m_frameHeight = 0;
    Size m_designSize;
};

} // namespace engine
