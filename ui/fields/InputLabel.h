#pragma once

#include "engine/core/input/TextInputDelegate.h"
#include "engine/scene/textures/Color3B.h"
#include "ui/controls/Control.h"

#include <cstdint>
#include <string>

namespace engine {
class Touch;
}

namespace engine::ui {

// The input kinds of a text field: which characters it takes.
enum InputKind : int32_t {
    InputKindText = 0,       // letters, digits and white space
    InputKindPlainText = 1,  // the same
    InputKindNumber = 2,     // digits, one separator ("." or ","), the sign
    InputKindUnderscore = 3, // letters, digits and white space; a typed space is stored as "_"
};

// A text field: a box showing a label that becomes the receiver of typed text when tapped. It keeps
// the edited text and the committed one (what editing last ended with, shown grey as placeholder
// while the text is empty), filters what is typed, limits the length in UTF-8 characters and tells
// its owner through control events: 1 the text changed while typing, 256 editing ended, 64 and 32
// an on-screen keyboard began and ceased to cover it.
//
// The field registers for touches at priority -428 without swallowing when it enters the scene; it
// does not run the node's own enter, so its children are never entered; it counts as running from
// its enter to its exit, so that leaving the scene takes its touch handler away. Its position is kept half
// its width to the right of the point given, and its touch box is centred on its own origin, where the
// subclasses put the label.
class InputLabel : public Control, public TextInputDelegate {
public:
    ~InputLabel() override;

    bool init() override;
    void setPosition(const Point& position) override;
    void onEnter() override;
    void onExit() override;
    // The box of the content size centred on the field's origin, grown by the hit margin on every
    // side (by the margin times the size).
    bool isTouchInside(Touch* touch) override;

    // A tap inside starts editing (when editable); a touch outside, or one that ends elsewhere, ends
    // it. Every touch is claimed and passed on.
    bool onTouchBegan(Touch* touch, void* event) override;
    void onTouchEnded(Touch* touch, void* event) override;
    void onTouchCancelled(Touch* touch, void* event) override;

    // The text the label shows.
    virtual std::string getLabelString();
    // Recounts the characters of the text; the subclasses also show the given text.
    virtual void showText(const std::string& text);
    // With a text: it becomes the text, the placeholder the committed text. Without one (null): the
    // text empties and the label shows the placeholder in grey.
    virtual void setTextAndPlaceholder(const char* text, const std::string& placeholder);
    // The committed text and the text both become the given one, and the label shows it.
    virtual void setText(const std::string& text);
    virtual void setTextColor(const Color3B& color);
    // Whether the byte may be typed; `byte` points into the inserted text, which goes on to its end.
    virtual bool isCharacterAllowed(const char* byte);
    // With fit label, scales the label so that it fits the content size; then sends event 1 when
    // asked to.
    virtual void updateLayout(bool notify);
    // Brings the label's scale down to the maximum label scale.
    virtual void clampLabelScale();

    // The text-input side.
    bool canAttachWithIME() override { return !m_attached; }
    void didAttachWithIME() override;
    bool canDetachWithIME() override { return m_attached; }
    // Editing ends: a non-empty text is committed, an empty one gets the committed text back; event
    // 32 when a keyboard offset is dropped, then event 256.
    void didDetachWithIME() override;
    // Enter (a line feed or carriage return) ends a single-line edit and inserts nothing; a text with
    // one refused byte, or one that would pass the maximum length, is dropped whole. In a number
    // field a lone "-" toggles the sign of a non-empty number.
    void insertText(const char* text, int length) override;
    // Removes the last UTF-8 character; an emptied field shows the committed text in grey.
    void deleteBackward() override;
    const char* getContentText() override { return m_text.c_str(); }
    void keyboardWillShow(KeyboardNotificationInfo& info) override;
    void keyboardWillHide(KeyboardNotificationInfo& info) override;
    void keyboardDidHide(KeyboardNotificationInfo& info) override;

    void setHitMargin(float margin) { m_hitMargin = margin; }
    void setInputKind(int32_t kind) { m_inputKind = kind; }
    int32_t getInputKind() const { return m_inputKind; }
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }
    // In UTF-8 characters; -1 for no limit.
    void setMaximumLength(int32_t length) { m_maximumLength = length; }
    void setMaximumLabelScale(float scale) { m_maximumLabelScale = scale; }
    void setFitLabel(bool fit) { m_fitLabel = fit; }
    // Number fields: the digits allowed after the separator; -1 for any, 0 for none.
    void setDecimals(int32_t decimals) { m_decimals = decimals; }
    int32_t getDecimals() const { return m_decimals; }
    void setMultiLine(bool multiLine) { m_multiLine = multiLine; }
    // With replace on edit, editing starts with the whole text taken away into the grey placeholder,
    // as if selected: the first typed character replaces it, and an edit that types nothing ends with
    // it unchanged.
    void setReplaceOnEdit(bool replace) { m_replaceOnEdit = replace; }

    bool isAttached() const { return m_attached; }
    const std::string& getText() const { return m_text; }
    const std::string& getCommittedText() const { return m_committedText; }
    float getKeyboardOffset() const { return m_keyboardOffset; }
    int32_t getCharacterCount() const { return m_characterCount; }
    Node* getLabel() const { return m_label; }

    static constexpr Color3B kPlaceholderColor{166, 166, 166};
    static constexpr Color3B kTextColor{255, 255, 255};

protected:
    // The label's text and colour, whatever kind of label it is.
    void setLabelText(const std::string& text);
    void setLabelColor(const Color3B& color);
    void countCharacters();
    // Takes (retains) the label; the field releases it when destroyed.
    void setLabel(Node* label);

    Touch* m_trackedTouch = nullptr;
    float m_hitMargin = 0.0f;
    bool m_attached = false;
    std::string m_committedText;
    std::string m_text;
    int32_t m_inputKind = InputKindText;
    bool m_editable = true;
    int32_t m_maximumLength = -1;
    float m_maximumLabelScale = 1.0f;
    bool m_fitLabel = true;
    int32_t m_decimals = -1;
    float m_keyboardOffset = 0.0f;
    bool m_multiLine = false;
    bool m_replaceOnEdit = false;
    int32_t m_characterCount = 0;
    Node* m_label = nullptr;
};

// The number of UTF-8 characters in a text: the bytes that are not continuation bytes.
int32_t utf8CharacterCount(const char* text, size_t length);

} // namespace engine::ui
