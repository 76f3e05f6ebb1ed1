/*
 * Defines the shared slot tables: nobody bound, join numbers from zero.
 */
#include "services/controllers/PlayerSlots.h"

std::array<int32_t, 4> deviceFrameMap = {-1, -1, -1, -1};
std::array<bool, 4> frameUsesKeyboard = {};
std::array<bool, 4> frameUsesKindFourController = {};
int32_t playerJoinCounter = 0;
