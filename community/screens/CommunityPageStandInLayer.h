#pragma once

#include "engine/scene/node/Layer.h"

#include <cstdint>
#include <string>

// A community page that is not built yet (the search page): its name in the middle of the window.
// Back (the back key or pad button 5) leads to the feed list, once.
class CommunityPageStandInLayer : public engine::Layer {
public:
    static CommunityPageStandInLayer* create(int32_t page);

    static const char* pageName(int32_t page);
    int32_t page() const { return m_page; }

    void onSystemKey(int code) override;
    void onButtonDown(int player, int button) override;

private:
    bool initWithPage(int32_t page);
    void goBack();

    int32_t m_page = 0;
    bool m_taken = false;
};
