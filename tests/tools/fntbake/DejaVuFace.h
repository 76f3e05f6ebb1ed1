#pragma once

// The face the font tool's tests bake: Debian's fonts-dejavu-core, installed by scripts/install-deps.
inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
