#pragma once

#include "engine/scene/node/Layer.h"
#include "online/content/EditorOpening.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"

#include <cstdint>
#include <functional>
#include <string>

class ByteBuffer;
class CommunityEditorLevelListLayer;
namespace engine {
class Scene;
}
struct EditorListLevel;
struct OnlineLevel;

// Hands a level to the editor: when the bytes read whole as a level, the record becomes the online
// session's current level and the editor opens on the bytes through the loading scene in a
// one-second fade. False, with nothing changed, when the bytes are no level. Every way
// into the editor with a stored level (the hub's continue, the lists, the quick starts) comes here.
bool loadLevelIntoEditor(const ByteBuffer& bytes, const OnlineLevel& record);

// The scene the editor opens in after a hand-over, given the level it opens: the loading scene of
// the editor's target unless a test installs its own maker.
struct EditorHandOver {
    static inline std::function<engine::Scene*(const EditorOpening&)> makeScene;
};

// Reads the record's level file (a plain name in the user's "data/" folder, at most the loader's
// size) and hands it to the editor; false, with nothing changed, when it cannot be read or is no level.
// A record of the player's own slot (slot number above 0) is handed over as that slot without reading
// it: the editor reads the slot's file, and when it cannot be read its load fails and offers the
// slot's backup and restore point, or leaving.
bool loadUserLevelIntoEditor(const OnlineLevel& record);

// The frame around the editor's level list (its child 100): opens the chosen level in the editor
// and leads back where it came from: the community's hub, the editor menu, or the editor's help menu
// (return tag 41).
class CommunityEditorLoadLayer : public engine::Layer,
                                 public engine::ui::MenuAnimator,
                                 public engine::ui::LayoutSelectorResolver {
public:
    static constexpr int32_t kListTag = 100;
    static constexpr int32_t kHelpMenuReturnTag = 41;
    static constexpr int32_t kEditorMenuZ = 5;

    static CommunityEditorLoadLayer* create(int32_t kind, int32_t returnTag);

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    void update(float dt) override;
    void onMenuAnimationFinished(int direction) override;

    void backPressed(engine::Object* sender = nullptr);
    // Reads the level's bytes (a game file for official levels and tutorials, the slot file in the
    // user folder for own levels) and hands them to the editor; false when nothing opened.
    bool openLevel(const EditorListLevel* level, bool official, bool tutorial);

    int32_t returnTag() const { return m_returnTag; }
    CommunityEditorLevelListLayer* list() const;

private:
    CommunityEditorLoadLayer() = default;
    bool initWith(int32_t kind, int32_t returnTag);

    int32_t m_returnTag = -1;
    bool m_leaving = false;
};
