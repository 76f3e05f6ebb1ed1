#pragma once

#include "engine/scene/node/Layer.h"

#include <cstdint>
#include <functional>
#include <string>

// A community page that is not built yet: its name in the middle of the window. Back (the back key
// or pad button 5) leads to the feed list, from the loader (page 4) to the hub (page 3). The hub's
// stand-in is the way into the editor: N (new level) and L (last level), each taken once.
class CommunityPageStandInLayer : public engine::Layer {
public:
    static CommunityPageStandInLayer* create(int32_t page);

    // The hub's ways into the editor, installed by the program; N falls back to the loading scene's
    // editor target when the first is unset.
    static inline std::function<void()> openNewLevel;
    static inline std::function<void()> openLastLevel;

    static const char* pageName(int32_t page);
    int32_t page() const { return m_page; }
    int32_t backPage() const { return m_page == 4 ? 3 : 1; }

    void onSystemKey(int code) override;
    void onButtonDown(int player, int button) override;
    void onKeyDown(int player, int keyCode) override;

private:
    bool initWithPage(int32_t page);
    void goBack();

    int32_t m_page = 0;
    bool m_taken = false;
};
