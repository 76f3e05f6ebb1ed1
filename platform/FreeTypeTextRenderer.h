#pragma once

#include "platform/TextRenderer.h"

#include <memory>
#include <string>

namespace platform {

// The text renderer over FreeType. Face names are found through fontconfig; "Helvetica" and "Arial"
// stand for the free sans faces installed with the program (Liberation Sans, else DejaVu Sans). The
// default face is fontconfig's sans-serif face. The last face stays open: selecting it again, or
// only changing its size, reads no file.
class FreeTypeTextRenderer : public TextRenderer {
public:
    FreeTypeTextRenderer();
    ~FreeTypeTextRenderer() override;
    FreeTypeTextRenderer(const FreeTypeTextRenderer&) = delete;
    FreeTypeTextRenderer& operator=(const FreeTypeTextRenderer&) = delete;

    bool setFont(const std::string& faceName, const std::string& fontFile, int32_t pixelSize) override;
    TextSize measureText(const char16_t* text, int32_t length, int32_t widthLimit) override;
    int32_t drawText(const char16_t* text, int32_t length, int32_t widthLimit, const TextRect& rect,
                     TextAlign align, bool clip, const CoverageBitmap& bitmap) override;

    // The font file a face name selects; empty when no installed face has that name.
    std::string findFaceFile(const std::string& faceName);
    // How many times a face has been read from a file.
    int32_t faceLoads() const;
    // The file of the selected face (empty when none could be opened) and its pixel size.
    const std::string& currentFontFile() const;
    int32_t currentPixelSize() const;
    // Ascender plus descender of the selected face at its size; 0 without a face.
    int32_t lineHeight() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
