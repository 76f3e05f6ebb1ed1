#pragma once

#include <filesystem>

// The sample levels played by more than one player: the multiplayer level 201 and the co-op level 101,
// each with the starts of up to four players at every checkpoint but the end. Written as
// "level<N>.dat" into the folder; false, with a message, when one cannot be written.
bool writeTogetherLevels(const std::filesystem::path& folder, bool compress);
