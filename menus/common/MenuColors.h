#pragma once

#include "engine/scene/textures/Color3B.h"

// The label colours of the in-game menus: warm for current values, completed missions and records,
// muted for captions and missions not completed yet.
inline constexpr engine::Color3B kMenuWarmColour{254, 217, 175};
inline constexpr engine::Color3B kMenuMutedColour{137, 119, 98};
