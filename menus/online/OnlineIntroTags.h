#pragma once

#include <cstdint>

// The tags the online level list looks up in eternalday-intro.ccbi.
struct OnlineIntroTags {
    // The panel with its text and picture.
    static constexpr int32_t kPanel = 40;
    static constexpr int32_t kText = 10;    // in the panel
    static constexpr int32_t kPicture = 20; // in the panel
    // The row of buttons: create levels and continue, each a menu and its label.
    static constexpr int32_t kButtons = 10;
    static constexpr int32_t kCreateLevels = 10; // in the row
    static constexpr int32_t kContinue = 20;     // in the row
    static constexpr int32_t kButtonLabel = 30;  // in a button
    // A second row that today's layout does not have: its button, and a node beside it.
    static constexpr int32_t kExtraRow = 313;
    static constexpr int32_t kExtraButton = 313; // in the extra row
    static constexpr int32_t kExtraOther = 3001; // in the extra row
};
