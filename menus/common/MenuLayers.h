#pragma once

#include <cstdint>
#include <functional>

class World;

namespace engine {
class Layer;
namespace ui {
class MenuAnimator;
}
} // namespace engine

namespace engine::ui {
class MenuAnimator;
}

// The layers one family of menu screens opens in another's place, made by the family that owns them
// and installed at start. A missing maker makes nothing: the caller then keeps its own screen.
struct MenuLayers {
    // The main menu layer (added at z 1, tag 6) over the menu scene's world: mode -1 ordinary, 20
    // back from the options, 21 back from the social menu.
    static inline std::function<engine::Layer*(World* world, int32_t mode)> mainMenu;
    // The options hub over the menu scene's world, focusing the entry of the screen tagged
    // returnTag (0 when none).
    static inline std::function<engine::Layer*(World* world, int32_t returnTag)> optionsMenu;
    // The social menu over its opener (null when none) and the opener's world, for a co-op game or
    // not.
    static inline std::function<engine::Layer*(World* world, engine::ui::MenuAnimator* opener, bool coop)>
        socialMenu;
    // The achievements table in its large form over the given backdrop world, opened from the options
    // hub or not.
    static inline std::function<engine::Layer*(World* world, bool openedFromOptions)> achievementsTable;
    // The statistics screen over the given backdrop world.
    static inline std::function<engine::Layer*(World* world)> statisticsMenu;

    static void clear() {
        mainMenu = nullptr;
        optionsMenu = nullptr;
        socialMenu = nullptr;
        achievementsTable = nullptr;
        statisticsMenu = nullptr;
    }
};
