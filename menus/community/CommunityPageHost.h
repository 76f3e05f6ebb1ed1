#pragma once

#include <cstdint>
#include <string>

class World;

namespace engine {
class Layer;
} // namespace engine

// What a community page, and a popup over one, needs of the scene that holds the pages, without
// knowing it: the page that opens next and the way to it, and the loading spinner the pages show
// while they wait. The community scene implements it; screens outside the community find no host on
// their running scene.
class CommunityPageHost {
public:
    virtual ~CommunityPageHost() = default;
    virtual int32_t pendingPage() const = 0;
    virtual void setPendingPage(int32_t page) = 0;
    // Swaps the shown page for the pending one (1 to 5); the pending page becomes 0 in every case.
    virtual void showPendingPage() = 0;
    // Shows a layer a page made as the page given (1 to 5), over the backdrop.
    virtual void addPage(engine::Layer* layer, int32_t page) = 0;
    virtual void setSpinnerText(const std::string& text) = 0;
    virtual void showSpinner(bool visible, bool now = false) = 0;
    // The world the scene runs behind the pages, which the screens they open take on; null without one.
    virtual World* world() const = 0;
};
