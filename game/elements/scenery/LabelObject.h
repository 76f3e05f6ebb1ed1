#pragma once

#include "engine/core/math/Point.h"
#include "game/objects/core/GameObject.h"
#include "services/util/XmlAttributes.h"

#include <string>

namespace engine {
class LabelTTF;
}

namespace q {

class BlackFiller;

// A text placed in a level: a TrueType label in "fonts/American Captain.ttf" drawn on a background
// filler that the label owns and moves with itself (a rectangle behind, not a level object). Text,
// font size (rendered at size × 7.5), colour and opacity are editor properties. The text is stored
// through the banned-word filter; the label goes on showing what was typed until the level is read
// again.
class LabelObject : public GameObject {
public:
    static constexpr const char* kFontFile = "fonts/American Captain.ttf";
    static constexpr float kFontScale = 7.5f;
    // What a new label reads until its text is typed.
    static constexpr const char* kSampleText = "SAMPLE TEXT";

    // Level loading into the world (null: made on its own): a default background and the property
    // defaults.
    explicit LabelObject(World* world);
    // A new label in the world reading "SAMPLE TEXT".
    LabelObject(World* world, const Position& position, int32_t layer);
    ~LabelObject() override;

    GameObject* clone() const override;
    void createBody(const Position& position, float angle) override;
    void setPosition(const Position& position) override;
    void setAngle(float angle) override;
    void setNodePosition(const Position& position) override;
    void setNodeAngle(float angle) override;
    void setPlacement(const Position& position, float angle) override;
    void setScale(float scale) override;
    float scale() const override;
    std::string name() const override { return "Label Object"; }
    void setVisible(bool visible) override;
    void setOpacity(float factor) override;
    void setEditorOpacity(float value) override;
    float opacity() const override;
    int32_t typeId() const override { return ObjectType::LabelObject; }
    void reset() override;
    void storePlacementFromBody() override;
    bool canMirror() const override { return false; }
    bool editorCapabilityA() const override { return false; }

    void setText(const std::string& text);
    // The text the label shows (as typed).
    const std::string& text() const { return m_text; }
    void refreshText();
    void setColorId(int32_t id);
    void setFontSize(float size);
    void setTextOpacity(float opacity);
    // The text's horizontal alignment: 0 left, 1 centre, 2 right (kept in that range).
    void setAlignment(int32_t alignment);
    void resizeBy(float dx, float dy);
    // The editor's resize handle: its background's, in points of the label's layer.
    engine::Point scalerHandlePosition() const;

    // Byte 5 and the background's common record, byte 9 and its filler record, int32 length and
    // the filtered text, float font size, int32 colour id, float text opacity, byte label option.
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    // Versions 0 (no common record of the background) and 1. Anything else, a damaged background,
    // a text longer than the bytes left or a number that is not one: 1.
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    BlackFiller* background() const { return m_background; }
    engine::LabelTTF* textLabel() const { return m_textLabel; }
    float fontSize() const { return m_fontSize; }
    int32_t colorId() const { return m_colorId; }
    float textOpacity() const { return m_textOpacity; }
    int32_t labelOption() const { return m_labelOption; }
    int32_t alignment() const { return m_labelOption; }

private:
    void loadDefaults() override;
    void buildTextLabel(const std::string& text);
    void removeTextLabel();
    void centreText();
    void createEditorIcon();
    void updateEditorIcon();

    XmlNode* m_definition = nullptr;
    BlackFiller* m_background = nullptr;
    engine::LabelTTF* m_textLabel = nullptr;
    std::string m_text;
    float m_fontSize = 1.0f;
    int32_t m_colorId = 0;
    float m_textOpacity = 1.0f;
    int32_t m_labelOption = 0;
};

} // namespace q
