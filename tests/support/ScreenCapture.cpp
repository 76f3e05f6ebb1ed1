#include "tests/support/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <memory>
#include <utility>

namespace golden {

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// One colour channel of the visual's pixel values, by its mask (not zero): the channel's value scaled
// to 0..255 (a mask of 8 bits gives its value as it is).
class Channel {
public:
    explicit Channel(unsigned long mask)
        : m_mask(mask), m_shift(std::countr_zero(mask)), m_largest(mask >> m_shift) {}
    uint8_t of(unsigned long pixel) const {
        return static_cast<uint8_t>((((pixel & m_mask) >> m_shift) * 255 + m_largest / 2) / m_largest);
    }

private:
    unsigned long m_mask;
    int m_shift;
    unsigned long m_largest;
};

bool read(Image& image, bool whole, int x, int y, int width, int height) {
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display.get());
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display.get(), root, &attributes))
        return false;
    if (whole) {
        x = 0;
        y = 0;
        width = attributes.width;
        height = attributes.height;
    }
    // A region past the root's edges is an X error, which ends the process under Xlib's default
    // handler: it is refused here instead.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x > attributes.width - width ||
        y > attributes.height - height)
        return false;
    const std::unique_ptr<XImage, ImageDestroyer> pixels(
        XGetImage(display.get(), root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                  AllPlanes, ZPixmap));
    if (!pixels || pixels->red_mask == 0 || pixels->green_mask == 0 || pixels->blue_mask == 0)
        return false;
    const Channel red(pixels->red_mask);
    const Channel green(pixels->green_mask);
    const Channel blue(pixels->blue_mask);
    Image shown;
    shown.width = width;
    shown.height = height;
    shown.rgb.resize(static_cast<size_t>(width) * height * 3);
    uint8_t* to = shown.rgb.data();
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(pixels.get(), column, row);
            *to++ = red.of(pixel);
            *to++ = green.of(pixel);
            *to++ = blue.of(pixel);
        }
    image = std::move(shown);
    return true;
}

} // namespace

bool readScreen(Image& image) {
    return read(image, true, 0, 0, 0, 0);
}

bool readScreen(Image& image, int x, int y, int width, int height) {
    return read(image, false, x, y, width, height);
}

} // namespace golden
