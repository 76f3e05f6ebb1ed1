#pragma once

#include "engine/scene/node/Layer.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"

#include <cstdint>
#include <map>
#include <string>

class EditorController;

namespace engine {
class LabelBMFont;
class MenuItem;
} // namespace engine

// The pages the help menu opens in the browser: our own site's, fixed here; nothing opened comes
// from data or the network.
inline constexpr const char* kEditorHelpVideosUrl = "https://www.quillow.invalid/editor/videos";
inline constexpr const char* kEditorForumUrl = "https://forum.quillow.invalid/editor";

// The key of the hint at place `seed` mod the number of "editor_hints" in the tips, read from its
// "name", else "EDITOR_HINT_<id>" (id 0 when absent); empty when there are no hints.
std::string editorHintKey(uint32_t seed);
// Shows a hint chosen by the clock on the label; with no hints the label is hidden.
void pickEditorHint(engine::LabelBMFont* label);

// The editor menu's help panel ("editor-menu-help.ccbi"), a child of the editor menu (z 5, tag 41):
// the tutorial levels, the help videos and the forum (in the browser), a restart of the editor
// tutorial, and one hint chosen at random when the panel opens.
//
// Back, the back key and the tutorial levels slide it out (not while it slides); at the end of the
// slide it resumes the editor menu, or opens the list of tutorial levels over it. The restart
// button is grey and inert while the tutorial is at its first two steps.
class EditorHelpMenuLayer : public engine::Layer,
                            public engine::ui::LayoutSelectorResolver,
                            public engine::ui::MenuAnimator {
public:
    static constexpr int32_t kRootTag = 1000;
    static constexpr int32_t kFirstButtonTag = 200;
    static constexpr int32_t kRestartButtonTag = 203;
    static constexpr int32_t kButtonLabelTag = 102;
    static constexpr int32_t kButtonMenuTag = 101;
    static constexpr int32_t kButtonItemTag = 0; // in the button's menu
    static constexpr int32_t kHintPanelTag = 1000;
    static constexpr int32_t kHintTitleTag = 100;
    static constexpr int32_t kHintTextTag = 200;
    static constexpr int32_t kHintLabelTag = 0; // in the hint text
    static constexpr int32_t kBackMenuTouchPriority = -328;
    // Where the panel is in the editor menu, and the tag the level list gets there.
    static constexpr int32_t kMenuZ = 5;
    static constexpr int32_t kMenuTag = 41;
    static constexpr int32_t kLevelListTag = 12;
    static constexpr int32_t kTutorialLevelsKind = 3;

    // The tutorial levels' list, made by the editor menu's library: a node added to the editor
    // menu at z 5, tag 12, which opens the help menu again (return tag 41) when left. Unset, the
    // tutorial levels button only resumes the menu.
    static inline engine::Node* (*levelListFactory)(int32_t kind, int32_t returnTag) = nullptr;

    static EditorHelpMenuLayer* create();

    void backPressed(engine::Object* sender);
    void tutorialLevelsPressed(engine::Object* sender);
    void helpVideosPressed(engine::Object* sender);
    void forumPressed(engine::Object* sender);
    void restartTutorialPressed(engine::Object* sender);
    void showRandomHint();

    void update(float dt) override;
    void onMenuAnimationFinished(int direction) override;
    void onSystemKey(int code) override;
    void onButtonUp(int player, engine::PadButton button) override;
    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    engine::Node* root() const { return m_root; }
    engine::Node* button(int32_t tag) const;
    engine::LabelBMFont* hintLabel() const;
    int32_t helpAction() const { return m_helpAction; }

private:
    EditorHelpMenuLayer() = default;
    bool init() override;
    // The label fitted to the button, and the restart button greyed while the tutorial has just
    // started.
    void styleButton(int32_t tag);
    bool idle() const { return menuAnimationDirection() == kIdle; }
    void close(int32_t action);

    std::map<engine::MenuItem*, engine::Node*> m_buttonScales;
    int32_t m_helpAction = 0;
    engine::Node* m_root = nullptr;
};
