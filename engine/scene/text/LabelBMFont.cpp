/*
 * Lays out a text in a bitmap font as child sprites, each tagged with the index of its character.
 * setTextUTF8 converts the text and setStringUTF16 stores it; updateLabel then starts from
 * m_initialText, has createFontChars place the glyphs on unbroken lines, lets breakLines insert
 * breaks and place them again, and finally lets alignLines shift each line. Each step reads the
 * sprite positions left by the one before, so their order matters. m_text is the derived text with
 * the breaks and is rebuilt on each change of width, scale, alignment or font, while sprites are
 * hidden and reused rather than removed.
 */
#include "engine/scene/text/LabelBMFont.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/files/Unicode.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/BMFontConfiguration.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace engine {

namespace {

float contentScale() {
    return engineContentScaleFactor();
}

void appendUnits(std::vector<char16_t>& to, const std::vector<char16_t>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

LabelBMFont::~LabelBMFont() {
    if (m_reusedGlyph)
        m_reusedGlyph->release();
    if (m_configuration)
        m_configuration->release();
}

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fntFile) {
    // A width of -1 turns line breaking off, as updateLabel breaks lines only for a width above 0.
    return createWithOffset(text, fntFile, -1.0f, alignmentLeft, Point());
}

LabelBMFont* LabelBMFont::createWithWidth(const std::string& text, const std::string& fntFile, float width,
                                          int32_t alignment) {
    return createWithOffset(text, fntFile, width, alignment, Point());
}

LabelBMFont* LabelBMFont::createWithOffset(const std::string& text, const std::string& fntFile, float width,
                                           int32_t alignment, const Point& imageOffset) {
    return initAndAutorelease(new LabelBMFont(), [&](LabelBMFont* label) {
        return label->initWithText(text, fntFile, width, alignment, imageOffset);
    });
}

LabelBMFont* LabelBMFont::createEmpty() {
    return initAndAutorelease(new LabelBMFont(), [](LabelBMFont* label) { return label->init(); });
}

bool LabelBMFont::init() {
    return initWithText("", "", -1.0f, alignmentLeft, Point());
}

bool LabelBMFont::initWithText(const std::string& text, const std::string& fntFile, float width,
                               int32_t alignment, const Point& imageOffset) {
    Texture2D* texture = nullptr;
    if (!fntFile.empty()) {
        BMFontConfiguration* configuration = fontConfigurationForFile(fntFile);
        if (!configuration)
            return false;
        // A font whose page is missing, unreadable or refused cannot show anything.
        texture = TextureCache::instance()->loadTexture(configuration->getPageFile());
        if (!texture)
            return false;
        // The label takes its own reference because the cache may be purged while the label lives.
        assignRetained(m_configuration, configuration);
        m_fntFile = fntFile;
    } else {
        // Without a font file the label has a blank texture and no configuration, so
        // createFontChars places nothing until setFntFile succeeds.
        texture = new Texture2D();
        texture->autorelease();
    }

    // The byte count serves as the starting capacity; a UTF-8 text has at least as many bytes as
    // UTF-16 units, so it covers one glyph per unit.
    if (!SpriteBatchNode::initWithTexture(texture, static_cast<uint32_t>(text.size())))
        return false;

    m_width = width;
    m_alignment = alignment;
    m_displayedOpacity = m_realOpacity = 255;
    m_displayedColor = m_realColor = whiteColor3B;
    m_cascadeOpacityEnabled = true;
    m_cascadeColorEnabled = true;
    m_contentSize = Size(0, 0);
    m_opacityModifyRGB = texture->hasPremultipliedAlpha();
    // Calls the base class directly, because the override in this class would start a layout
    // before the label is set up.
    Node::setAnchorPoint(Point(0.5f, 0.5f));
    m_imageOffset = imageOffset;

    // Initialising the same label again must give back the sprite of the earlier run.
    if (m_reusedGlyph)
        m_reusedGlyph->release();
    m_reusedGlyph = new Sprite();
    m_reusedGlyph->initWithTextureRectRotated(texture, Rect(0, 0, 0, 0), false);
    m_reusedGlyph->setBatchNode(this);

    // Comes last, since the new glyph sprites take over the texture, colour, opacity and image
    // offset set above.
    setTextUTF8(text, true);
    return true;
}

// Text

void LabelBMFont::setTextUTF8(const std::string& text, bool update) {
    if (update)
        m_initialTextUTF8 = text;
    // Converted in a buffer kept between calls, so that a label shown anew each frame (a recycled
    // card's) allocates nothing once the buffer is large enough. Up to the first NUL, as a C text;
    // an ill-formed text shows nothing.
    static thread_local std::u16string converted;
    const size_t byteCount = std::strlen(text.c_str());
    // One unit per byte is always enough: two bytes of UTF-8 give one unit and four give two. The
    // text "aé" has 3 bytes and is cut to 2 units afterwards.
    converted.resize(byteCount);
    const auto* source = reinterpret_cast<const unsigned char*>(text.c_str());
    char16_t* target = converted.data();
    if (convertUtf8ToUtf16(&source, source + byteCount, &target, converted.data() + byteCount, false) ==
        Utf8ConversionResult::Done) {
        converted.resize(static_cast<size_t>(target - converted.data()));
    } else {
        converted.clear();
    }
    setStringUTF16(converted, update);
}

void LabelBMFont::setStringUTF16(const std::u16string& text, bool update) {
    // With update set, the text becomes the source and updateLabel calls back here without it to
    // fill m_text. Without update no further layout is started, which lets breakLines call this
    // without recursing.
    if (update)
        m_initialText = text;
    else
        m_text = text;
    // Hides everything first; createFontChars shows again just the sprites the new text uses, so
    // leftovers of a longer text disappear.
    if (m_children)
        for (Object* child : *m_children)
            static_cast<Node*>(child)->setVisible(false);
    createFontChars();
    if (update)
        updateLabel();
}

Sprite* LabelBMFont::glyphSprite(int32_t tag) const {
    // Tags are indices into m_text, so a line break, or a character without a glyph, can leave a
    // gap in them. The cast relies on the children being the sprites added by createFontChars.
    return static_cast<Sprite*>(findChildByTag(tag));
}

int32_t LabelBMFont::kerningAmount(uint32_t first, uint32_t second) const {
    if (!m_configuration || !m_configuration->hasKerning())
        return 0;
    return m_configuration->kerningAmount(
        BMFontConfiguration::kerningKey(static_cast<int32_t>(first), static_cast<int32_t>(second)));
}

void LabelBMFont::createFontChars() {
    const size_t length = m_text.size();
    if (length == 0 || !m_configuration)
        return;
    const float scale = contentScale();
    const std::set<uint32_t>* characterSet = m_configuration->getCharacterSet();
    // Pixel sums are kept in 64 bits: font files are data and may hold extreme values.
    const int64_t commonHeight = m_configuration->getCommonHeight();
    // The last character is left out of the count, so a trailing newline adds no line; the early
    // return above ensures there is a last character. For "ab\ncd" with a line height of 40 the
    // total is 80, and the first line starts at y 40, the second at 0.
    const int64_t lines = 1 + std::count(m_text.begin(), m_text.end() - 1, u'\n');
    const int64_t totalHeight = commonHeight * lines;
    int64_t nextY = commonHeight * (lines - 1);
    int64_t nextX = 0;
    int64_t longestLine = 0;
    uint32_t previous = 0xFFFF;
    BMFontGlyph lastGlyph;

    for (size_t k = 0; k < length; ++k) {
        const char16_t ch = m_text[k];
        if (ch == u'\n') {
            nextX = 0;
            nextY -= commonHeight;
            continue;
        }
        const BMFontGlyph* glyph =
            characterSet && characterSet->count(ch) ? m_configuration->glyph(ch) : nullptr;
        // A character the font lacks takes no room and leaves previous alone, so its two
        // neighbours are kerned as a pair.
        if (!glyph)
            continue;
        const int32_t kerning = kerningAmount(previous, ch);

        Rect rect = glyph->rect;
        // The font's pixels become points by dividing by the scale; the image offset is already in
        // points and is added afterwards.
        rect.origin.x = rect.origin.x / scale + m_imageOffset.x;
        rect.origin.y = rect.origin.y / scale + m_imageOffset.y;
        rect.size.width /= scale;
        rect.size.height /= scale;

        const int32_t tag = static_cast<int32_t>(k);
        Sprite* sprite = glyphSprite(tag);
        if (sprite) {
            sprite->setVisible(true);
        } else {
            sprite = new Sprite();
            sprite->initWithTextureRect(getTexture(), rect);
            addChildWithZAndTag(sprite, tag, tag);
            // Read before the release: if the sprite was not added, the release below drops the
            // only reference made here.
            const bool added = sprite->getParent() == this;
            sprite->release();
            // The atlas could not grow: the glyph stays out, as if the font had none.
            if (!added)
                continue;
            // A new sprite missed the earlier cascades, so it takes the label's present colour
            // state here; reused sprites have received it as children.
            sprite->setOpacityModifyRGB(m_opacityModifyRGB);
            sprite->updateDisplayedColor(m_displayedColor);
            sprite->updateDisplayedOpacity(m_displayedOpacity);
        }
        // Needed for reused sprites too, as the same index may have shown another character
        // before.
        sprite->setTextureRect(rect, false, rect.size);

        // Computes the middle of the glyph in pixels. With the pen at 20, offset 1, width 10 and
        // kerning -1, x is 20 + 1 + 5 - 1 = 25.
        const double x = static_cast<double>(nextX) + glyph->xOffset + glyph->rect.size.width * 0.5 + kerning;
        // The font's offset runs down from the top of the line while y runs up: for line height
        // 40, offset 8 and height 20 on the lowest line, y is 32 - 10 = 22. The factor scale turns
        // the height, already in points, back into pixels.
        const double y = static_cast<double>(nextY) + static_cast<double>(commonHeight - glyph->yOffset) -
                         rect.size.height * 0.5 * scale;
        sprite->setPosition(Point(static_cast<float>(x / scale), static_cast<float>(y / scale)));

        nextX += glyph->xAdvance + static_cast<int64_t>(kerning);
        previous = ch;
        longestLine = std::max(longestLine, nextX);
        lastGlyph = *glyph;
    }

    double width = static_cast<double>(longestLine);
    // The image of the last glyph may reach past its advance: a width of 10 with an advance of 8
    // adds 2. When no glyph was placed both are 0 and nothing is added.
    if (lastGlyph.xAdvance < lastGlyph.rect.size.width)
        width = width + lastGlyph.rect.size.width - lastGlyph.xAdvance;
    setContentSize(Size(static_cast<float>(width / scale), static_cast<float>(totalHeight / scale)));
}

float LabelBMFont::letterLeftX(const Sprite* sprite) const {
    // The edges are scaled so that breakLines compares them with m_width in the same units. With
    // the anchor in the middle, a glyph at x 25 with width 10 and scale 2 runs from 40 here to 60
    // in letterRightX.
    return sprite->getPositionX() * m_scaleX -
           sprite->getContentSize().width * m_scaleX * sprite->getAnchorPoint().x;
}

float LabelBMFont::letterRightX(const Sprite* sprite) const {
    return sprite->getPositionX() * m_scaleX +
           sprite->getContentSize().width * m_scaleX * sprite->getAnchorPoint().x;
}

// Layout

void LabelBMFont::updateLabel() {
    // Starts again from the source text, so breaks and shifts of an earlier layout do not add up.
    setStringUTF16(m_initialText, false);
    if (m_width > 0)
        breakLines();
    // After the breaking, because the shifts depend on which glyphs ended up on which line. Left
    // alignment needs none, as createFontChars starts each line at 0.
    if (m_alignment != alignmentLeft)
        alignLines();
}

// Walks the glyph sprites in tag order alongside the text and rebuilds the text with a line break
// before every word (or, breaking without spaces, every glyph) whose right edge passes the width.
void LabelBMFont::breakLines() {
    const std::vector<char16_t> text(m_text.begin(), m_text.end());
    const size_t length = text.size();
    // multiline collects the text whose place is settled; lastWord holds the word being read, kept
    // apart so that a break can still be put before it.
    std::vector<char16_t> multiline;
    std::vector<char16_t> lastWord;
    size_t i = 0;
    int32_t skip = 0;
    bool lineStarted = false;
    bool wordStarted = false;
    float startOfLine = -1.0f;
    float startOfWord = -1.0f;

    const uint32_t childCount = getChildCount();
    // The bound stops the search for the next tag when only gaps follow.
    int32_t highestTag = -1;
    if (m_children)
        for (Object* child : *m_children)
            highestTag = std::max(highestTag, static_cast<Node*>(child)->getTag());

    for (uint32_t j = 0; j < childCount; ++j) {
        Sprite* sprite = nullptr;
        // The sprite's tag is j plus the gaps met so far, while i separately counts characters of
        // the text.
        while (static_cast<int64_t>(j) + skip <= highestTag &&
               !(sprite = glyphSprite(static_cast<int32_t>(j) + skip)))
            ++skip;
        if (!sprite)
            break;
        // Hidden sprites are left over from earlier texts and stand for no character of this one.
        if (!sprite->isVisible())
            continue;
        if (i >= length)
            break;
        char16_t ch = text[i];

        // Whether this glyph is the first of its line.
        bool lineStartsHere = false;
        if (!wordStarted) {
            startOfWord = letterLeftX(sprite);
            wordStarted = true;
            lineStartsHere = !lineStarted;
        }
        if (!lineStarted) {
            startOfLine = startOfWord;
            lineStarted = true;
        }

        // A line break has no visible sprite, so it comes up together with the glyph after it: the
        // break is written out first, then ch moves on to the glyph's own character, which starts
        // a new line.
        if (ch == u'\n') {
            utf16TrimTrailingSpace(lastWord);
            lastWord.push_back(u'\n');
            appendUnits(multiline, lastWord);
            lastWord.clear();
            ++i;
            if (i >= length)
                break;
            ch = text[i];
            startOfWord = startOfLine = letterLeftX(sprite);
            wordStarted = lineStarted = true;
            lineStartsHere = true;
        }

        // A space settles the word before it, so a later break falls after this space at the
        // earliest.
        if (isUnicodeSpace(ch)) {
            lastWord.push_back(ch);
            appendUnits(multiline, lastWord);
            lastWord.clear();
            wordStarted = false;
            startOfWord = -1.0f;
            ++i;
            continue;
        }

        // Positions still come from the layout without the new breaks, so the width is measured
        // from where the line starts: from 100 to a right edge of 210 is 110, too wide for 100.
        if (letterRightX(sprite) - startOfLine > m_width) {
            if (m_lineBreakWithoutSpace) {
                // A glyph wider than the whole width stays on its line: breaking before the first
                // glyph of a line would only repeat forever.
                if (!lineStartsHere) {
                    utf16TrimTrailingSpace(lastWord);
                    lastWord.push_back(u'\n');
                    appendUnits(multiline, lastWord);
                    lastWord.clear();
                    wordStarted = lineStarted = false;
                    startOfWord = startOfLine = -1.0f;
                    --j; // this glyph again, at the start of the new line
                    continue;
                }
                lastWord.push_back(ch);
                ++i;
            } else {
                // The break goes before the word in progress, not before this glyph. If "two" in
                // "one two" crosses the width at "w", multiline turns from "one " into "one" plus
                // a break, and lastWord goes on from "tw" to "two".
                lastWord.push_back(ch);
                if (utf16FindLastNotChar(multiline, u' ') != -1)
                    utf16TrimTrailingSpace(multiline);
                else
                    multiline.clear();
                // With nothing before the word, a break would only make an empty first line, so a
                // single word that is too wide stays whole.
                if (!multiline.empty())
                    multiline.push_back(u'\n');
                // wordStarted stays true, so the next glyph sets startOfLine to the left edge of
                // the word that moved down, and its letters already read count towards the new
                // line.
                lineStarted = false;
                startOfLine = -1.0f;
                ++i;
            }
        } else {
            lastWord.push_back(ch);
            ++i;
        }
    }
    // The last word has no space after it to settle it.
    appendUnits(multiline, lastWord);
    // Places the glyphs again for the broken text; the tags now count the inserted breaks too.
    setStringUTF16(std::u16string(multiline.begin(), multiline.end()), false);
}

// Moves every line right by half (centre) or all (right) of what it lacks of the label's width.
// "\r" ends a line as "\n" does.
void LabelBMFont::alignLines() {
    const size_t length = m_text.size();
    size_t lineStart = 0;
    // Runs one step past the end, where a made-up NUL closes the last line.
    for (size_t p = 0; p <= length; ++p) {
        const char16_t ch = p < length ? m_text[p] : u'\0';
        if (ch != u'\n' && ch != u'\r' && ch != u'\0')
            continue;
        // The line holds the characters [lineStart, p); its width ends at its last shown glyph.
        Sprite* last = nullptr;
        for (size_t k = p; k > lineStart && !last; --k) {
            Sprite* sprite = glyphSprite(static_cast<int32_t>(k - 1));
            if (sprite && sprite->isVisible())
                last = sprite;
        }
        if (last) {
            // Sprites are positioned by their middle, so half the width leads to the right edge.
            const float lineWidth = last->getPositionX() + last->getContentSize().width / 2.0f;
            float shift = 0.0f;
            // In a label 200 wide, a line of 120 moves by 40 when centred and by 80 when set to
            // the right.
            if (m_alignment == alignmentCenter)
                shift = m_contentSize.width / 2.0f - lineWidth / 2.0f;
            else if (m_alignment == alignmentRight)
                shift = m_contentSize.width - lineWidth;
            if (shift != 0.0f)
                for (size_t k = lineStart; k < p; ++k)
                    if (Sprite* sprite = glyphSprite(static_cast<int32_t>(k)))
                        sprite->setPosition(Point(sprite->getPositionX() + shift, sprite->getPositionY()));
        }
        lineStart = p + 1;
    }
}

void LabelBMFont::setAlignment(int32_t alignment) {
    m_alignment = alignment;
    // A full layout is needed because alignLines adds to the present positions; shifting twice
    // without placing the glyphs anew would move them too far.
    updateLabel();
}

void LabelBMFont::setWidth(float width) {
    m_width = width;
    updateLabel();
}

void LabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    m_lineBreakWithoutSpace = breakWithoutSpace;
    updateLabel();
}

void LabelBMFont::setScaleX(float scaleX) {
    SpriteBatchNode::setScaleX(scaleX);
    // Line breaks compare scaled glyph edges with the unscaled m_width, so another scale can move
    // them.
    updateLabel();
}

void LabelBMFont::setScaleY(float scaleY) {
    SpriteBatchNode::setScaleY(scaleY);
    updateLabel();
}

void LabelBMFont::setScale(float scale) {
    SpriteBatchNode::setScale(scale);
    updateLabel();
}

void LabelBMFont::setAnchorPoint(const Point& anchor) {
    if (anchor.equals(m_anchorPoint))
        return;
    SpriteBatchNode::setAnchorPoint(anchor);
    updateLabel();
}

void LabelBMFont::setFntFile(const std::string& fntFile) {
    if (fntFile.empty() || fntFile == m_fntFile)
        return;
    BMFontConfiguration* configuration = fontConfigurationForFile(fntFile);
    if (!configuration)
        return;
    Texture2D* texture = TextureCache::instance()->loadTexture(configuration->getPageFile());
    if (!texture)
        return;
    // Reached only when both the font and its page loaded; until here nothing has changed, so a
    // failed switch keeps the old font showing.
    assignRetained(m_configuration, configuration);
    m_fntFile = fntFile;
    // Set before the layout, as sprites created there take the label's texture.
    setTexture(texture);
    // The whole layout again: glyphs the new font lacks must disappear, and line breaks and
    // alignment depend on the glyphs' sizes.
    updateLabel();
}

// Colour

void LabelBMFont::updateDisplayedColor(const Color3B& parentColor) {
    // The result is stored as well as passed on, because createFontChars gives it to sprites
    // created later.
    m_displayedColor = multiplyColor(m_realColor, parentColor);
    cascadeColorToChildren(this, m_displayedColor);
}

void LabelBMFont::updateDisplayedOpacity(uint8_t parentOpacity) {
    m_displayedOpacity = multiplyOpacity(m_realOpacity, parentOpacity);
    cascadeOpacityToChildren(this, m_displayedOpacity);
}

void LabelBMFont::setOpacityModifyRGB(bool modify) {
    m_opacityModifyRGB = modify;
    if (m_children)
        for (Object* child : *m_children)
            if (auto* rgba = dynamic_cast<RGBAProtocol*>(child))
                rgba->setOpacityModifyRGB(modify);
}

} // namespace engine
