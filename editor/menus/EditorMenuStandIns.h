#pragma once

// Stand-ins for the screens the editor menu opens that later work replaces: each shows its name in
// the middle of the window and goes back where it came from on Escape or the back key.

#include "engine/scene/node/Layer.h"

#include <cstdint>

class EditorController;

// The lists of the player's own levels (kind 1), of the official levels (kind 2) and of the levels
// to load (kind 3), opened over the editor menu (its child 12): back resumes the menu.
class EditorLevelListStandIn : public engine::Layer {
public:
    static EditorLevelListStandIn* create(int32_t kind, int32_t tag);

    int32_t kind() const { return m_kind; }
    void onEnter() override;
    void onKeyUp(int player, int keyCode) override;
    void onSystemKey(int code) override;
    // Back: the menu below slides in again and this layer goes.
    void close();

private:
    int32_t m_kind = 1;
};

// The publish flow (the editor scene's child 32): back returns to editing with the menu open.
class EditorPublishStandIn : public engine::Layer {
public:
    static EditorPublishStandIn* create(EditorController* controller);

    void onEnter() override;
    void onKeyUp(int player, int keyCode) override;
    void onSystemKey(int code) override;
    void close();

private:
    EditorController* m_controller = nullptr;
};
