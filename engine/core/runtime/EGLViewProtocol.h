#pragma once

#include "engine/core/math/Rect.h"
#include "engine/core/math/Size.h"

#include <cstdint>
#include <map>
#include <memory>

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
    struct TapRecord {
        Point location;
        double time;
        int32_t count;
    };

    Set* collectEndedTouches(int count, const int* ids, const float* xs, const float* ys,
                             const float* values);
    void updateTapCounts(Touch* touch);

    // Keyed by the touch's address only; a record under an address that a new touch reuses is
    // replaced (and freed).
    std::map<const Touch*, std::unique_ptr<TapRecord>> m_tapRecords;
    uint32_t m_frameWidth = 0;
    uint32_t m_frameHeight = 0;
    Size m_designSize;
};

} // namespace engine
