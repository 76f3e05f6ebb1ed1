/*
 * Keeps the editor settings in one XML document in memory, loads them into the global values and
 * writes them back to the user's file. Both loadEditorSettings and saveEditorSettings start with
 * openSettingsDocument, which reads the file only while the document has no root node. An empty
 * document therefore means "not read yet" as well as "could not be opened", and both functions
 * then leave without touching anything. The last two functions are separate helpers for the editor
 * scene: the tap flash with its sound, and the low frame rate notice.
 */
#include "editor/popups/EditorSettings.h"

#include "editor/popups/EditorLowPerfWarningLayer.h"
#include "engine/core/math/Rect.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/sprites/Sprite.h"
#include "services/audio/SoundEvents.h"
#include "services/user/KeepDamagedUserFile.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"
#include "services/util/XmlText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <rapidxml/rapidxml_print.hpp>
#include <string>
#include <vector>

namespace {

constexpr const char* kFileName = "editor_settings.xml";
constexpr const char* kRootName = "editor_settings";
// A larger file is no settings file of ours: it is kept aside like one that does not parse.
constexpr int32_t kFileSizeLimit = 1 << 20;
constexpr int32_t kNoticeTag = 40;
constexpr int32_t kNoticeZOrder = 10000;

// The settings document, parsed in place from its text, which lives as long as the document.
struct SettingsDocument {
    rapidxml::xml_document<char> document;
    std::vector<char> text;
};

// One document for the whole process, made on first use, so loads and saves work on the same
// nodes.
SettingsDocument& settingsDocument() {
    static SettingsDocument settings;
    return settings;
}

// Prints the document to memory first and passes the finished text on in one call, so the file is
// replaced only once the printing is done. Gives false when the replacement fails.
bool writeSettingsFile(const rapidxml::xml_document<char>& document) {
    std::string text;
    rapidxml::print(std::back_inserter(text), document);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    return replaceUserFile(kFileName, userFileInData, std::span<const unsigned char>(bytes, text.size()));
}

// Opens the document: from the file when it was not read yet; a new file with the empty root when
// there is none or it cannot be read whole (that one is kept aside first, never written over).
void openSettingsDocument() {
    SettingsDocument& settings = settingsDocument();
    // A root node means an earlier call already read or made the document. The file is not read
    // again until resetEditorSettingsDocument empties it.
    if (settings.document.first_node())
        return;
    UserFile file;
    if (file.open(kFileName, userFileRead, userFileInData)) {
        bool parsed = false;
        // The size is checked before the buffer is allocated. Exactly 1 << 20 = 1,048,576 bytes
        // still passes; a negative or larger size goes the way of a damaged file.
        if (file.size >= 0 && file.size <= kFileSizeLimit) {
            const auto size = static_cast<size_t>(file.size);
            // One byte more than the file holds: the zero at the end stops the parser. A file of
            // 500 bytes gets 501.
            settings.text.assign(size + 1, '\0');
            const size_t got = std::fread(settings.text.data(), 1, size, file.file);
            // A document without an element has no place for the settings: it is as unusable as one
            // that does not parse.
            parsed = got == size && parseXmlText(settings.document, settings.text.data()) &&
                     settings.document.first_node() != nullptr;
        }
        // Closed before keepDamagedUserFile below has to deal with the same file.
        file.close();
        if (parsed)
            return;
        // A failed parse can leave nodes that point into the text, so the document is emptied
        // before its text. Leftover nodes would also make the next call believe the file had been
        // read.
        settings.document.clear();
        settings.text.clear();
        // If the damaged file can't be kept aside, the document stays empty and nothing is written
        // over the file. The next load or save tries again.
        if (!keepDamagedUserFile(kFileName, userFileInData, static_cast<uint64_t>(kFileSizeLimit),
                                 "the editor settings cannot be read"))
            return;
    }
    // The node keeps a pointer to the name and makes no copy, which is fine for a constant that
    // outlives the document.
    settings.document.append_node(settings.document.allocate_node(rapidxml::node_element, kRootName));
    // After a failed write the empty root is dropped again, so the next access starts from the
    // file and not from a document that was never stored.
    if (!writeSettingsFile(settings.document))
        settings.document.clear();
}

// The attribute's text as a number; an empty or non-numeric text reads 0.
float numberOf(const rapidxml::xml_attribute<char>* attribute) {
    return static_cast<float>(std::atof(attribute->value()));
}

// Any whole number but 0 is true: "1" and "2" are, while "0", an empty text and "true" (no digits,
// so 0) are not. The attribute must not be null.
bool flagOf(const rapidxml::xml_attribute<char>* attribute) {
    return std::atoi(attribute->value()) != 0;
}

// Only a finite number within the range counts: "nan" and "inf" are as far out as any other.
bool inRange(float value, float low, float high) {
    return std::isfinite(value) && value >= low && value <= high;
}

// The child's "value" attribute set to the text; a new child is appended after its attribute is set.
void setSetting(rapidxml::xml_document<char>& document, rapidxml::xml_node<char>* root, const char* name,
                const std::string& value) {
    // Finds the first child of that name, the same one loadEditorSettings reads. For a new element
    // the name is stored as a pointer, so callers must pass text that outlives the document, such
    // as a literal.
    rapidxml::xml_node<char>* element = root->first_node(name);
    const bool made = element == nullptr;
    if (made)
        element = document.allocate_node(rapidxml::node_element, name);
    // The document stores pointers, and value's own buffer may be gone after the call, so the text
    // is copied into the document's pool. The + 1 takes the ending zero along, which atof and atoi
    // need when the value is read back from memory.
    char* text = document.allocate_string(value.c_str(), value.size() + 1);
    if (rapidxml::xml_attribute<char>* attribute = element->first_attribute("value"))
        attribute->value(text, value.size());
    else
        element->append_attribute(document.allocate_attribute("value", text, 0, value.size()));
    if (made)
        root->append_node(element);
}

// Six decimals, so 1.5 becomes "1.500000". Even the largest float needs under 64 characters this
// way.
std::string printedNumber(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

} // namespace

// Must run after each change of sEditorUiScale that should show in the panels. A scale of 3 gives
// a width of 30 * 3 + 200 = 290 and a control scale of 1 + 2 * 0.25 = 1.5; at 1 or below, the
// control scale stays 1 while the width still shrinks.
void updateEditorUiMetrics() {
    const float scale = sEditorUiScale;
    sEditorPanelWidth = 30.0f * scale + 200.0f;
    sEditorControlScale = scale <= 1.0f ? 1.0f : 1.0f + (scale - 1.0f) * 0.25f;
}

float editorUiScaleSetting() {
    return sEditorUiScale;
}

float editorControlScale() {
    return sEditorControlScale;
}

// Without a usable document both flags and all global values keep what they had on entry.
void loadEditorSettings(bool& advancedProperties, bool& tutorialCompleted) {
    openSettingsDocument();
    rapidxml::xml_node<char>* root = settingsDocument().document.first_node();
    if (!root)
        return;
    // Cleared only when ui_scale or advanced_property has no element. A missing clone_offset or
    // tutorial_completed just takes its default and does not cause the rewrite below.
    bool complete = true;

    if (const rapidxml::xml_node<char>* element = root->first_node("ui_scale")) {
        if (const rapidxml::xml_attribute<char>* attribute = element->first_attribute("value")) {
            const float value = numberOf(attribute);
            // A value out of range, such as 4, is ignored and the scale in force stays; the file
            // still counts as complete.
            if (inRange(value, 0.5f, 3.0f)) {
                sEditorUiScale = value;
                updateEditorUiMetrics();
            }
        } else {
            // An element without its "value" attribute gives 1, unlike a missing element, which
            // leads to the default of 1.5 further down.
            sEditorUiScale = 1.0f;
            updateEditorUiMetrics();
        }
    } else {
        complete = false;
    }

    if (const rapidxml::xml_node<char>* element = root->first_node("clone_offset")) {
        if (const rapidxml::xml_attribute<char>* attribute = element->first_attribute("value")) {
            const float value = numberOf(attribute);
            if (inRange(value, 0.0f, 1.0f)) {
                sEditorCloneOffset = value;
                updateEditorUiMetrics();
            }
        } else {
            sEditorCloneOffset = 0.5f;
            updateEditorUiMetrics();
        }
    } else {
        sEditorCloneOffset = 0.25f;
    }

    if (const rapidxml::xml_node<char>* element = root->first_node("advanced_property")) {
        const rapidxml::xml_attribute<char>* attribute = element->first_attribute("value");
        advancedProperties = attribute && flagOf(attribute);
    } else {
        complete = false;
    }

    const rapidxml::xml_node<char>* tutorial = root->first_node("tutorial_completed");
    const rapidxml::xml_attribute<char>* tutorialValue =
        tutorial ? tutorial->first_attribute("value") : nullptr;
    tutorialCompleted = tutorialValue && flagOf(tutorialValue);

    // A newly made document has an empty root and so always comes through here, which fills the
    // file with its first settings. The scale and the advanced flag go back to their defaults
    // together, even if one of them was read; the clone offset and the tutorial flag are written
    // as found.
    if (!complete) {
        sEditorUiScale = 1.5f;
        advancedProperties = false;
        // These are the results of updateEditorUiMetrics for a scale of 1.5: 30 * 1.5 + 200 = 245
        // and 1 + 0.5 * 0.25 = 1.125. A new default scale needs all three numbers changed.
        sEditorPanelWidth = 245.0f;
        sEditorControlScale = 1.125f;
        saveEditorSettings(advancedProperties, tutorialCompleted);
    }
}

void saveEditorSettings(bool advancedProperties, bool tutorialCompleted) {
    openSettingsDocument();
    SettingsDocument& settings = settingsDocument();
    rapidxml::xml_node<char>* root = settings.document.first_node();
    if (!root)
        return;
    setSetting(settings.document, root, "ui_scale", printedNumber(sEditorUiScale));
    setSetting(settings.document, root, "clone_offset", printedNumber(sEditorCloneOffset));
    setSetting(settings.document, root, "advanced_property", advancedProperties ? "1" : "0");
    setSetting(settings.document, root, "tutorial_completed", tutorialCompleted ? "1" : "0");
    // A failed write leaves the file as it was; the values in memory stay in force.
    writeSettingsFile(settings.document);
}

void resetEditorSettingsDocument() {
    SettingsDocument& settings = settingsDocument();
    // The document goes first, because its nodes point into the text.
    settings.document.clear();
    settings.text.clear();
}

void flashEditorFeedback(engine::Node* scene, engine::Node* node, const engine::Point& viewPosition,
                         engine::Sprite*& kept) {
    if (!node || !scene)
        return;
    // Made on the first tap and reused later. If the sprite can't be made, kept stays null, the
    // tap still gets its sound, and the next tap tries again.
    if (!kept) {
        kept = engine::Sprite::createWithFrameName("editor/9g-button.png");
        if (kept) {
            kept->retain();
            kept->setAnchorPoint(engine::Point(0.5f, 0.5f));
        }
    }
    if (kept) {
        if (kept->getParent())
            kept->removeFromParentWithCleanup(false);
        // The last flash left the sprite enlarged and transparent, so both scale and opacity are
        // set anew before it runs again.
        kept->setScale(sEditorControlScale);
        kept->setOpacity(255);
        engine::Point at;
        if (engine::Node* parent = node->getParent()) {
            // The bounding box is in the parent's coordinates, so its centre is converted through
            // the parent. Using the centre makes the flash independent of the node's anchor point.
            const engine::Rect box = node->getBoundingBox();
            at = parent->convertToWorldSpace(
                engine::Point(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2));
        } else {
            at = node->convertToWorldSpace(node->getPosition());
        }
        kept->setPosition(at);
        scene->addChildWithZAndTag(kept, 1, 0);
        // Both actions run at once for 0.3 s. ScaleBy multiplies the scale set above: from 1.125
        // the flash grows to 1.6875 while it fades out.
        kept->runAction(engine::Spawn::createWithTwoActions(engine::ScaleBy::create(0.3f, 1.5f),
                                                            engine::FadeTo::create(0.3f, 0)));
    }
    // The position is divided by 64 for the sound call, so 640 points become 10.
    playSoundEventAt(50, viewPosition.x / 64.0f, viewPosition.y / 64.0f, 0.4f, 35.0f);
}

void showEditorLowPerfWarning(engine::Node* scene) {
    if (!scene || scene->findChildByTag(kNoticeTag))
        return;
    if (EditorLowPerfWarningLayer* notice = EditorLowPerfWarningLayer::create())
        scene->addChildWithZAndTag(notice, kNoticeZOrder, kNoticeTag);
}
