#pragma once

namespace q {

// Makes the avatar the world's and the level file's class and gives it what it needs of the level
// elements and the world: its death effects, the exit pipe, the checkpoints and the statistics
// rule. Run once at start-up.
void installAvatarServices();

} // namespace q
