/*
 * Turns platform touches into the engine's Touch objects and maps design coordinates to the GL
 * viewport and scissor box. A beginning touch takes a slot, which move, end and cancel find again
 * through the platform's id; the handlers convert positions to design units, gather the touches in
 * a set and pass it to the delegate. Slot table, mask and id dictionary are shared by the whole
 * program and must change together, while tap records belong to one view and outlive their touches
 * so that later taps can be counted. Frame and design size must be nonzero before positions are
 * converted.
 */
#include "engine/core/runtime/EGLViewProtocol.h"

#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/Integer.h"
#include "engine/core/containers/Set.h"
#include "engine/core/gl/GL.h"
#include "engine/core/input/EGLTouchDelegate.h"
#include "engine/core/input/PadFocus.h"
#include "engine/core/input/Touch.h"
#include "engine/core/runtime/TimeValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// The live touches of the program, one per slot, and which slot each platform touch id holds.
Touch* g_touchSlotTable[EGLViewProtocol::kMaxTouches] = {};
// Bit n is set while slot n is taken.
uint32_t g_touchSlotMask = 0;

// Made on first use and not released, so it stays usable until the program exits.
Dictionary* touchIdToSlot() {
    static Dictionary* slots = new Dictionary();
    return slots;
}

// With slots 0 and 2 taken the mask is 5 and the result is 1; with no slot free it is -1.
int lowestFreeSlot() {
    for (int slot = 0; slot < EGLViewProtocol::kMaxTouches; ++slot)
        if (!(g_touchSlotMask & (1u << slot)))
            return slot;
    return -1;
}

// The slot held by a platform touch id, or -1.
int slotOf(int id) {
    // Slots are boxed so that a missing id (null) differs from slot 0.
    auto* boxed = static_cast<Integer*>(touchIdToSlot()->objectForIntKey(id));
    return boxed ? boxed->value : -1;
}

// Compares each axis on its own, so the area is a square: with radius 48 an offset of (40, 40) is
// close, while an offset of exactly 48 on one axis is not.
bool within(const Point& a, const Point& b, float radius) {
    return std::fabs(a.x - b.x) < radius && std::fabs(a.y - b.y) < radius;
}

} // namespace

EGLViewProtocol::EGLViewProtocol() {
    std::strcpy(m_viewName, "EngineWin32");
}

EGLViewProtocol::~EGLViewProtocol() = default;

// With a null delegate the handlers still track slots and taps but report nothing.
void EGLViewProtocol::setTouchDelegate(EGLTouchDelegate* delegate) {
    m_touchDelegate = delegate;
}

void EGLViewProtocol::setFrameSize(uint32_t width, uint32_t height) {
    m_frameWidth = width;
    m_frameHeight = height;
}

// The base view's frame starts at the window's origin. An override's result goes straight into GL
// calls, so its y counts from the bottom of the window.
void EGLViewProtocol::getDrawingAreaOffset(int32_t& x, int32_t& y) const {
    x = 0;
    y = 0;
}

void EGLViewProtocol::setViewport() {
    int32_t x = 0;
    int32_t y = 0;
    getDrawingAreaOffset(x, y);
    gl.viewport(x, y, static_cast<GLsizei>(m_frameWidth), static_cast<GLsizei>(m_frameHeight));
}

void EGLViewProtocol::setScissorInPoints(float x, float y, float width, float height) {
    auto frameWidth = static_cast<float>(m_frameWidth);
    auto frameHeight = static_cast<float>(m_frameHeight);
    // The box in pixels, kept inside the frame: a node placed or sized far outside it (or at no number
    // at all) clips everything, never a box the pixel type cannot hold.
    float left = frameWidth * x / m_designSize.width;
    float bottom = frameHeight * y / m_designSize.height;
    // The far edges come from the unclamped near ones, so a box hanging over the border shrinks
    // instead of shifting: at two pixels per point, x -100 and width 300 give edges -200 and 400,
    // then 0 and 400 after clamping.
    float right = left + frameWidth * width / m_designSize.width;
    float top = bottom + frameHeight * height / m_designSize.height;
    // Stays all zero when an edge is not finite, which gives an empty box that lets nothing be
    // drawn.
    GLint box[4] = {};
    if (std::isfinite(left) && std::isfinite(bottom) && std::isfinite(right) && std::isfinite(top)) {
        left = std::clamp(left, 0.0f, frameWidth);
        // The lower bound is the clamped left edge, so a negative width becomes zero.
        right = std::clamp(right, left, frameWidth);
        bottom = std::clamp(bottom, 0.0f, frameHeight);
        top = std::clamp(top, bottom, frameHeight);
        box[0] = static_cast<GLint>(left + 0.5f);
        box[1] = static_cast<GLint>(bottom + 0.5f);
        box[2] = static_cast<GLint>(right - left + 0.5f);
        box[3] = static_cast<GLint>(top - bottom + 0.5f);
    }
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    getDrawingAreaOffset(offsetX, offsetY);
    gl.scissor(box[0] + offsetX, box[1] + offsetY, box[2], box[3]);
}

bool EGLViewProtocol::isScissorEnabled() {
    return gl.isEnabled(GL_SCISSOR_TEST) != GL_FALSE;
}

// Reads the box back from GL and undoes setScissorInPoints, so the result reflects the clamping
// and the rounding to whole pixels.
Rect EGLViewProtocol::getScissorRect() {
    GLint box[4] = {};
    gl.getIntegerv(GL_SCISSOR_BOX, box);
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    getDrawingAreaOffset(offsetX, offsetY);
    auto frameWidth = static_cast<float>(m_frameWidth);
    auto frameHeight = static_cast<float>(m_frameHeight);
    return Rect(m_designSize.width * static_cast<float>(box[0] - offsetX) / frameWidth,
                m_designSize.height * static_cast<float>(box[1] - offsetY) / frameHeight,
                m_designSize.width * static_cast<float>(box[2]) / frameWidth,
                m_designSize.height * static_cast<float>(box[3]) / frameHeight);
}

// A null or empty title keeps the current name; one too long for the buffer is cut.
void EGLViewProtocol::setWindowTitle(const char* title) {
    if (!title || !*title)
        return;
    std::strncpy(m_viewName, title, sizeof m_viewName - 1);
    // strncpy writes no terminator when the title fills the space it is given.
    m_viewName[sizeof m_viewName - 1] = '\0';
}

// Expects positions relative to the drawing area, since no offset is removed here. With a design
// width of 1024 and a frame width of 2048, x 512 becomes 256.
void EGLViewProtocol::frameToDesign(float& x, float& y) const {
    x = m_designSize.width * x / static_cast<float>(m_frameWidth);
    y = m_designSize.height * y / static_cast<float>(m_frameHeight);
}

// Five percent of the longer design side: 48 for a 960 by 640 design.
float EGLViewProtocol::getTapRadius() const {
    return 0.05f * std::max(m_designSize.width, m_designSize.height);
}

void EGLViewProtocol::handleTouchesBegin(int count, const int* ids, const float* xs, const float* ys,
                                         const float* values) {
    // A touch ends pad navigation.
    resetPadFocus();
    auto* touches = new Set();
    for (int i = 0; i < count; ++i) {
        if (slotOf(ids[i]) >= 0)
            continue; // began twice without ending: the first touch stays
        int slot = lowestFreeSlot();
        if (slot < 0)
            continue; // all five slots in use
        g_touchSlotMask |= 1u << slot;
        auto* touch = new Touch(); // the slot table's reference
        float x = xs[i];
        float y = ys[i];
        frameToDesign(x, y);
        touch->setTouchInfo(slot, x, y);
        touch->value = values[i];
        g_touchSlotTable[slot] = touch;
        auto* boxedSlot = new Integer(slot);
        touchIdToSlot()->setObjectForIntKey(boxedSlot, ids[i]);
        boxedSlot->release();
        touches->addObject(touch);
        // A fresh number for each touch tells it from earlier ones in the same slot, whose tap
        // records may still be there. It must be set before tapKeyOf reads it on the next line.
        m_slotSequence[slot] = ++m_nextSequence;
        m_tapRecords[tapKeyOf(touch)] = TapRecord{touch->getLocation(), getMilliseconds(), 1};
    }
    if (touches->count() > 0 && m_touchDelegate)
        m_touchDelegate->touchesBegan(touches, nullptr);
    touches->release();
}

void EGLViewProtocol::handleTouchesMove(int count, const int* ids, const float* xs, const float* ys,
                                        const float* values) {
    auto* touches = new Set();
    for (int i = 0; i < count; ++i) {
        int slot = slotOf(ids[i]);
        if (slot < 0)
            continue;
        Touch* touch = g_touchSlotTable[slot];
        if (!touch) {
            touches->release();
            return;
        }
        float x = xs[i];
        float y = ys[i];
        frameToDesign(x, y);
        touch->setTouchInfo(slot, x, y);
        touch->value = values[i];
        touches->addObject(touch);
    }
    if (touches->count() > 0 && m_touchDelegate)
        m_touchDelegate->touchesMoved(touches, nullptr);
    touches->release();
}

// Ends the tracking of the given ids and frees their slots; unknown ids, such as a finger that
// found no free slot, are skipped. The caller must release the returned set.
Set* EGLViewProtocol::collectEndedTouches(int count, const int* ids, const float* xs, const float* ys,
                                          const float* values) {
    auto* touches = new Set();
    for (int i = 0; i < count; ++i) {
        int slot = slotOf(ids[i]);
        if (slot < 0)
            continue;
        Touch* touch = g_touchSlotTable[slot];
        if (!touch)
            break;
        float x = xs[i];
        float y = ys[i];
        frameToDesign(x, y);
        touch->setTouchInfo(slot, x, y);
        touch->value = values[i];
        // Joins the set before the table's reference is released, so the touch lives on until the
        // delegate has seen it.
        touches->addObject(touch);
        g_touchSlotTable[slot] = nullptr;
        touch->release();
        g_touchSlotMask &= ~(1u << slot);
        touchIdToSlot()->removeObjectForIntKey(ids[i]);
    }
    return touches;
}

void EGLViewProtocol::handleTouchesEnd(int count, const int* ids, const float* xs, const float* ys,
                                       const float* values) {
    Set* touches = collectEndedTouches(count, ids, xs, ys, values);
    float radius = getTapRadius();
    for (Object* member : *touches) {
        auto* touch = static_cast<Touch*>(member);
        TapKey key = tapKeyOf(touch);
        auto own = m_tapRecords.find(key);
        // The record can be gone already: another touch ending while this one was held past the
        // interval drops it. The tap count then stays as it is.
        if (own == m_tapRecords.end())
            continue;
        const TapRecord& record = own->second;
        // A press released in time and near where it began is a tap by itself; updateTapCounts may
        // then raise the count.
        if (getMilliseconds() - record.time < kTapInterval &&
            within(touch->getLocation(), record.location, radius) && touch->tapCount == 0)
            touch->tapCount = 1;
        updateTapCounts(touch, key);
    }
    if (m_touchDelegate)
        m_touchDelegate->touchesEnded(touches, nullptr);
    touches->release();
}

// Valid until the slot is taken again, so the end and cancel handlers build their keys before
// calling the delegate.
EGLViewProtocol::TapKey EGLViewProtocol::tapKeyOf(const Touch* touch) const {
    int32_t slot = touch->getID();
    return TapKey{slot, m_slotSequence[slot]};
}

// Lets the ending touch extend the rows of earlier taps nearby and drops expired records. For
// three quick taps A, B and C in one place, B's end raises A's record to 2 and B gets 2; C's end
// raises A's to 3 and B's to 2, and C gets 3.
void EGLViewProtocol::updateTapCounts(Touch* touch, const TapKey& own) {
    float radius = getTapRadius();
    double now = getMilliseconds();
    for (auto entry = m_tapRecords.begin(); entry != m_tapRecords.end();) {
        // Counting its own record would turn a single tap into 2.
        if (entry->first == own) {
            ++entry;
            continue;
        }
        TapRecord& record = entry->second;
        if (now - record.time > kTapInterval) {
            entry = m_tapRecords.erase(entry);
            continue;
        }
        if (within(touch->getLocation(), record.location, radius)) {
            record.count += 1;
            // Restarts the interval, so a row lasts as long as each tap follows the previous one
            // soon enough.
            record.time = now;
            // The touch continues the longest row it is close to.
            touch->tapCount = std::max(touch->tapCount, record.count);
        }
        ++entry;
    }
}

void EGLViewProtocol::handleTouchesCancel(int count, const int* ids, const float* xs, const float* ys,
                                          const float* values) {
    Set* touches = collectEndedTouches(count, ids, xs, ys, values);
    for (Object* member : *touches) {
        auto* touch = static_cast<Touch*>(member);
        // Without its record a cancelled touch cannot count towards a later tap.
        m_tapRecords.erase(tapKeyOf(touch));
        touch->tapCount = 0;
    }
    if (m_touchDelegate)
        m_touchDelegate->touchesCancelled(touches, nullptr);
    touches->release();
}

} // namespace engine
